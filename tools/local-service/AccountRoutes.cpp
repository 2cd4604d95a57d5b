#include "LocalService.h"

namespace hushwend::local {

void registerAccountRoutes(LocalService &service)
{
    Q_UNUSED(service);
}

} // namespace hushwend::local
