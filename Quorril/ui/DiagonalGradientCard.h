#pragma once

#include "ui/WorkerPaintedItem.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// A rounded card filled with a gradient along its diagonal, from `startColor`
// at the top-left corner to `endColor` at the bottom-right, the border
// stroked inside its edge. A Rectangle's gradient runs only across or down,
// and the software renderer has no shader to turn one; the card is painted
// again only when its size or colours change.
class DiagonalGradientCard : public quorril::WorkerPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY styleChanged)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY styleChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY styleChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY styleChanged)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY styleChanged)
public:
    explicit DiagonalGradientCard(QQuickItem *parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor startColor() const { return m_startColor; }
    void setStartColor(const QColor &color);
    QColor endColor() const { return m_endColor; }
    void setEndColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);

Q_SIGNALS:
    void styleChanged();

protected:
    void paintContent(QPainter *painter) override;

private:
    template <typename T>
    void change(T &member, const T &value);

    double m_radius = 0;
    QColor m_startColor = Qt::white;
    QColor m_endColor = Qt::white;
    QColor m_borderColor = Qt::transparent;
    double m_borderWidth = 0;
};

} // namespace quorril
