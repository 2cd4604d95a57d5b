// SHA-256 of every file of an install, as an update's verification computes
// it, beside sha256sum on the same files in the same run:
//   update-verification-cost [--runs N] [install folder]
// Without a folder it makes a 127 MiB one shaped like an install.
#include "UpdateBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Measured runs of each."), QStringLiteral("n"),
                                  QStringLiteral("11"));
    parser.addOption(runs);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("An install folder (optional)."));
    parser.addHelpOption();
    parser.process(application);

    QTemporaryDir scratch;
    QString folder = parser.positionalArguments().value(0);
    if (folder.isEmpty()) {
        folder = scratch.filePath(QStringLiteral("Hushwend"));
        if (!hushwend::bench::makeInstallLikeFolder(folder, 127)) {
            std::fprintf(stderr, "update-verification-cost: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    const hushwend::bench::SideBySide figures = hushwend::bench::measureUpdateVerification(folder, parser.value(runs).toInt());
    if (figures.program.isEmpty()) {
        std::fprintf(stderr, "update-verification-cost: the folder or sha256sum failed\n");
        return 1;
    }
    using hushwend::bench::median;
    using hushwend::bench::summary;
    std::printf("%-26s %-30s %-30s %s\n", "figure (min / median / max)", "program", "sha256sum", "ratio of medians");
    std::printf("%-26s %-30s %-30s %.2f\n", "update verification", qPrintable(summary(figures.program, QStringLiteral("ms"))),
                qPrintable(summary(figures.baseline, QStringLiteral("ms"))),
                median(figures.program) / median(figures.baseline));
    return 0;
}
