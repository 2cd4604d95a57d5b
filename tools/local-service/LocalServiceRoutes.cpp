#include "LocalService.h"

namespace hushwend::local {

// Each area of the API keeps its routes in a file of its own.
void registerVersionRoutes(LocalService &service);
void registerAccountRoutes(LocalService &service);
void registerContentRoutes(LocalService &service);
void registerChatRoutes(LocalService &service);
void registerMeditationChatRoutes(LocalService &service);
void registerUpdateRoutes(LocalService &service);
void registerMusicRoutes(LocalService &service);
void registerMediaRoutes(LocalService &service);

void registerAllRoutes(LocalService &service)
{
    registerVersionRoutes(service);
    registerAccountRoutes(service);
    registerContentRoutes(service);
    registerChatRoutes(service);
    registerMeditationChatRoutes(service);
    registerUpdateRoutes(service);
    registerMusicRoutes(service);
    registerMediaRoutes(service);
}

} // namespace hushwend::local
