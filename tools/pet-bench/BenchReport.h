#pragma once

#include <QList>
#include <QString>
#include <cstdio>

// The bench's one output: for every figure, the program's and its baseline's
// values over the runs as min / median / max, the ratio of the medians, and
// the machine's load (one-minute average) while the figure was taken.
class BenchReport {
public:
    enum class Side { program, baseline };

    // Declares a figure (once; later calls find it) with its unit and what its baseline is.
    void declare(const QString &figure, const QString &unit, const QString &baseline);
    void add(const QString &figure, Side side, double value);
    void addPair(const QString &figure, double program, double baseline);

    void print(std::FILE *out) const;
    bool isEmpty() const { return m_figures.isEmpty(); }

    static double median(QList<double> values);
    static double loadAverage();

private:
    struct Figure {
        QString name, unit, baseline;
        QList<double> program, baselineValues, loads;
    };
    Figure &figure(const QString &name);

    QList<Figure> m_figures;
};
