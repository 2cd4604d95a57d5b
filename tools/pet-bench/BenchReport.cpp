/*
 * Collects named figures, each holding values for the program and its baseline, and prints them as
 * a Markdown table. figure() finds a figure by name or appends it, so rows keep the order of first
 * use. Each added value also records the load average of that moment. print() turns each list into
 * min / median / max, the ratio of the medians, and the median load.
 */
#include "BenchReport.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace {

// Takes the list by value, so sorting leaves the figure's own list untouched.
QString summary(QList<double> values, const QString &unit)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    // Both ends are needed because with negative values the largest magnitude can be the first
    // one.
    const double largest = std::max(std::abs(values.first()), std::abs(values.last()));
    // Example: values {0.42, 0.8, 1.7} give largest 1.7, so two decimals and "0.42 / 0.80 / 1.70
    // ms". A value of 250 would give none, and 0.5 would give three.
    const int precision = largest >= 100 ? 0 : largest >= 10 ? 1 : largest >= 1 ? 2 : 3;
    const auto number = [precision](double value) { return QString::number(value, 'f', precision); };
    return QStringLiteral("%1 / %2 / %3 %4")
        .arg(number(values.first()), number(BenchReport::median(values)), number(values.last()), unit);
}

} // namespace

double BenchReport::median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    // Example: {3, 1, 2} sorts to 1 2 3, middle 1 gives 2; {4, 1, 3, 2} sorts to 1 2 3 4, middle 2
    // gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double BenchReport::loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field of /proc/loadavg is the one-minute average; the result is 0 when the file
    // cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

BenchReport::Figure &BenchReport::figure(const QString &name)
{
    for (Figure &figure : m_figures)
        if (figure.name == name)
            return figure;
    // The returned reference is good only until the next new figure is appended.
    m_figures.append(Figure{name, {}, {}, {}, {}, {}});
    return m_figures.last();
}

void BenchReport::declare(const QString &name, const QString &unit, const QString &baseline)
{
    Figure &declared = figure(name);
    declared.unit = unit;
    declared.baseline = baseline;
}

void BenchReport::add(const QString &name, Side side, double value)
{
    Figure &added = figure(name);
    (side == Side::program ? added.program : added.baselineValues).append(value);
    // Every value, on either side, adds one load sample, so addPair() adds two.
    added.loads.append(loadAverage());
}

void BenchReport::addPair(const QString &name, double program, double baseline)
{
    add(name, Side::program, program);
    add(name, Side::baseline, baseline);
}

void BenchReport::print(std::FILE *out) const
{
    std::fprintf(out, "| figure | program (min / median / max) | baseline (min / median / max) | ratio of medians | "
                      "load | baseline |\n|---|---|---|---|---|---|\n");
    for (const Figure &figure : m_figures) {
        // A ratio says nothing of a baseline that costs nothing, nor of a growth that shrinks.
        const double program = median(figure.program), baseline = median(figure.baselineValues);
        // Example: program median 12 and baseline median 4 give "3.00".
        const QString ratio = figure.program.isEmpty() || figure.baselineValues.isEmpty() || baseline <= 0 || program < 0
                                  ? QStringLiteral("-")
                                  : QString::number(program / baseline, 'f', 2);
        std::fprintf(out, "| %s | %s | %s | %s | %.1f | %s |\n", qPrintable(figure.name),
                     qPrintable(summary(figure.program, figure.unit)),
                     qPrintable(summary(figure.baselineValues, figure.unit)), qPrintable(ratio),
                     median(figure.loads), qPrintable(figure.baseline.isEmpty() ? QStringLiteral("-") : figure.baseline));
    }
    std::fflush(out);
}
