#include "L10nKey.h"

#include <QHash>
#include <array>

namespace quorril {

namespace {
// The case names in the order of the cases, read from L10nKey.h by the build
// (l10n/CMakeLists.txt), so they cannot differ from the enum.
constexpr std::array keyNames {
#include "L10nKeyNames.inc"
};
static_assert(keyNames.size() == l10nKeyCount, "l10nKeyCount must be the number of L10nKey cases");

const QHash<QString, L10nKey> &keysByName()
{
    static const QHash<QString, L10nKey> keys = [] {
        QHash<QString, L10nKey> result;
        result.reserve(qsizetype(l10nKeyCount));
        for (std::size_t i = 0; i < keyNames.size(); ++i)
            result.insert(QString::fromLatin1(keyNames[i]), L10nKey(int(i)));
        return result;
    }();
    return keys;
}
} // namespace

QString rawValue(L10nKey key)
{
    const auto index = std::size_t(key);
    return index < keyNames.size() ? QString::fromLatin1(keyNames[index]) : QString();
}

std::optional<L10nKey> l10nKeyFromRawValue(QStringView rawValue)
{
    const auto &keys = keysByName();
    const auto found = keys.constFind(rawValue.toString());
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}

size_t qHash(L10nKey key, size_t seed) noexcept
{
    return ::qHash(int(key), seed);
}

} // namespace quorril
