/*
 * Turns an optional identifier into a file-name component. A trimmed, empty or absent value yields
 * nothing. Each code point that is not a letter, digit, mark, hyphen or underscore becomes an
 * underscore.
 */
#include "IMEIScopedStorage.h"

#include <QChar>
#include <QList>

namespace quorril::IMEIScopedStorage {

namespace {

bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return QChar::isLetterOrNumber(scalar);
    }
}

} // namespace

std::optional<QString> fileComponent(const std::optional<QString> &imei)
{
    const QString trimmed = imei.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString result;
    result.reserve(trimmed.size());
    // Works per code point, so a surrogate pair such as an emoji becomes one underscore, not two;
    // for example, " a/b " gives "a_b".
    for (const uint code : trimmed.toUcs4()) {
        const char32_t scalar = code;
        if (isAlphanumeric(scalar) || scalar == U'-' || scalar == U'_')
            result.append(QString::fromUcs4(&scalar, 1));
        else
            result.append(QLatin1Char('_'));
    }
    return result;
}

} // namespace quorril::IMEIScopedStorage
