#include "LocalService.h"

namespace hushwend::local {

void registerChatRoutes(LocalService &service)
{
    Q_UNUSED(service);
}

} // namespace hushwend::local
