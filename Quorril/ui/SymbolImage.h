#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// A system symbol drawn in a colour: `SymbolImage { name: "xmark"; color: ...;
// width: 12; height: 12 }`. The bundled SVGs draw in `currentColor`, which
// becomes `color`; the symbol keeps its aspect ratio inside the item. Each
// symbol is drawn once in each colour and size, and shown while it can be seen.
class SymbolImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SymbolImage(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The symbol at `pixels` in `color`, transparent around it.
    static QImage render(const QString &name, const QColor &color, QSize pixels);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void redraw();


    QString m_name;
    QColor m_color = Qt::black;
    bool m_stale = true;
};

} // namespace quorril
