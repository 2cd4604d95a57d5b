/*
 * Default main screen: the first of screens(), or none when the list is empty.
 */
#include "ScreenList.h"

namespace quorril {

std::optional<ScreenInfo> ScreenList::mainScreen() const
{
    const ScreenInfoList all = screens();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

} // namespace quorril
