#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The soft shadow of a rounded card. The software renderer has no blur, so
// it is a stack of translucent rounded rectangles from `blur` points inside
// the card's edge to `blur` points beyond it, weighted as a blur's bell
// curve: the shadow is at half its density at the edge and fades out
// smoothly beyond. Put it before the card (below it) with the card's
// geometry, for example `CardShadow { anchors.fill: card; radius: card.radius }`.
// The stack is drawn into one image while the shadow can be seen: as
// separate rectangles, each would keep an image of its own, hidden or not.
class CardShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The card's corner radius.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY styleChanged)
    // The shadow's colour at its densest, opacity included.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    // How far beyond the card's edge the shadow fades out.
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY styleChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY styleChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY styleChanged)
public:
    explicit CardShadow(QQuickItem *parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double blur() const { return m_blur; }
    void setBlur(double blur);
    double offsetX() const { return m_offset.x(); }
    void setOffsetX(double x);
    double offsetY() const { return m_offset.y(); }
    void setOffsetY(double y);

    // The stack for a card of `size`, in the card's coordinates, drawn at
    // `devicePixelRatio` into an image whose top-left corner lies at `origin`.
    QImage render(QSizeF size, double devicePixelRatio, QPointF *origin) const;

Q_SIGNALS:
    void styleChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    template <typename T>
    void change(T &member, const T &value);
    void redraw();

    double m_radius = 0;
    QColor m_color = QColor::fromRgbF(0, 0, 0, 0.1f);
    double m_blur = 4;
    QPointF m_offset{0, 2};
    bool m_stale = true;
};

} // namespace quorril
