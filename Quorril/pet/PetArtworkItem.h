#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QSizeF>

namespace quorril {

// Draws one character artwork (PetAssets) fitted into the item. With an eye
// window set, only that feathered rounded rectangle of the artwork is drawn,
// which is how the closed-eye artwork covers the open eyes. Repaints only
// when the artwork or the window changes; motion is done by transforms.
class PetArtworkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY windowChanged)
    Q_PROPERTY(QSizeF windowOffset READ windowOffset WRITE setWindowOffset NOTIFY windowChanged)
    Q_PROPERTY(QSizeF sourceOffset READ sourceOffset WRITE setSourceOffset NOTIFY windowChanged)
    Q_PROPERTY(double featherRadius READ featherRadius WRITE setFeatherRadius NOTIFY windowChanged)

public:
    explicit PetArtworkItem(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QSizeF windowSize() const { return m_windowSize; }
    void setWindowSize(QSizeF size);
    QSizeF windowOffset() const { return m_windowOffset; }
    void setWindowOffset(QSizeF offset);
    QSizeF sourceOffset() const { return m_sourceOffset; }
    void setSourceOffset(QSizeF offset);
    double featherRadius() const { return m_featherRadius; }
    void setFeatherRadius(double radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void nameChanged();
    void windowChanged();

private:
    QImage maskedImage(const QSizeF &target);

    QString m_name;
    QImage m_image;
    QSizeF m_windowSize;
    QSizeF m_windowOffset;
    QSizeF m_sourceOffset;
    double m_featherRadius = 0;
};

} // namespace quorril
