#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace quorril {

// The design names its pictograms by system symbol names ("leaf.fill",
// "figure.mind.and.body", ...). Icons maps each name to one bundled SVG under
// Resources/icons (Lucide, ISC licence, see LICENSE.txt there). An unknown
// name gives the fallback symbol.
class Icons : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr auto fallbackSymbol = "figure.mind.and.body";

    // qrc path of the SVG for a symbol name, e.g. ":/icons/leaf.svg".
    static QString path(const QString &symbolName);
    static bool isKnown(const QString &symbolName);
    Q_INVOKABLE static QUrl source(const QString &symbolName);
};

} // namespace quorril
