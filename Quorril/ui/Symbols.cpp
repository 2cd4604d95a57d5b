/*
 * Forwards QML symbol lookups to Icons::source and returns its URL unchanged.
 */
#include "Symbols.h"

#include "foundation/Icons.h"

namespace quorril {

QUrl Symbols::source(const QString &symbolName)
{
    return Icons::source(symbolName);
}

} // namespace quorril
