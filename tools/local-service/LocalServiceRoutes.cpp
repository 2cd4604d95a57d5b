#include "LocalService.h"

namespace hushwend::local {

// Each area of the API keeps its routes in a file of its own.
void registerVersionRoutes(LocalService &service);

void registerAllRoutes(LocalService &service)
{
    registerVersionRoutes(service);
}

} // namespace hushwend::local
