#pragma once

#include "WorkerPaintedItem.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// A progress ring: an arc from the top, clockwise, over `progress` of the
// circle (never less than a short stub), stroked with round caps in a sweep
// from `edgeColor` through `highlightColor` and back. The arc moves in steps
// of half a degree, a fraction of a pixel at the sizes drawn, so that a
// progress animated on every frame repaints only when the arc has moved.
class ProgressArc : public quorril::WorkerPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor edgeColor READ edgeColor WRITE setEdgeColor NOTIFY styleChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY styleChanged)
public:
    static constexpr double minimumProgress = 0.018;
    static constexpr int stepsPerTurn = 720;

    explicit ProgressArc(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    QColor edgeColor() const { return m_edgeColor; }
    void setEdgeColor(const QColor &color);
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &color);

Q_SIGNALS:
    void progressChanged();
    void styleChanged();

protected:
    void paintContent(QPainter *painter) override;

private:
    // The drawn sweep in steps of stepsPerTurn.
    static int sweepOf(double progress);

    double m_progress = 0;
    double m_lineWidth = 2;
    QColor m_edgeColor = Qt::gray;
    QColor m_highlightColor = Qt::white;
};

} // namespace quorril
