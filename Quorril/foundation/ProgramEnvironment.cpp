/*
 * Records, under one mutex, the value each variable had before the program first set it, so
 * userEnvironment can rebuild the user's environment from the live one.
 */
#include "ProgramEnvironment.h"

#include <QList>
#include <QMutex>

#include <algorithm>

#include <optional>

namespace quorril::ProgramEnvironment {

namespace {

struct Original {
    QString name;
    std::optional<QString> value;
};

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QList<Original> &originals()
{
    static QList<Original> list;
    return list;
}

} // namespace

void set(const char *name, const QByteArray &value)
{
    const QMutexLocker locker(&lock());
    const QString key = QString::fromLatin1(name);
    // Only the first set of a name records the user's value, so set("X", "1") then set("X", "2")
    // still restores the user's X.
    const bool known = std::any_of(originals().cbegin(), originals().cend(),
                                   [&key](const Original &original) { return original.name == key; });
    if (!known)
        originals().append({key, qEnvironmentVariableIsSet(name) ? std::optional(qEnvironmentVariable(name))
                                                                 : std::nullopt});
    qputenv(name, value);
}

QProcessEnvironment userEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QMutexLocker locker(&lock());
    for (const Original &original : std::as_const(originals())) {
        // A variable that was unset at its first set is removed, not left empty.
        if (original.value)
            environment.insert(original.name, *original.value);
        else
            environment.remove(original.name);
    }
    return environment;
}

} // namespace quorril::ProgramEnvironment
