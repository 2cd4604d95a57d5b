#include "LocalService.h"

namespace hushwend::local {

void registerContentRoutes(LocalService &service)
{
    Q_UNUSED(service);
}

} // namespace hushwend::local
