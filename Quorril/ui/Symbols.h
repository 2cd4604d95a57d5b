#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// System symbol names for QML: `Symbols.source("xmark")` gives the bundled SVG.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QUrl source(const QString &symbolName);
};

} // namespace quorril
