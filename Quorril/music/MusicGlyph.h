#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The music view's small pictograms, drawn as vector shapes in one colour:
// "play.fill", "pause.fill", "forward.end.fill", "backward.end.fill",
// "checkmark", "chevron.right", "music.note", "text.book.closed.fill",
// "bell.and.waves.left.and.right.fill". Kept square inside the item.
class MusicGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit MusicGlyph(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;
    // Whether `name` is one of the pictograms above.
    static bool isKnown(const QString &name);

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    QColor m_color = Qt::black;
};

} // namespace quorril
