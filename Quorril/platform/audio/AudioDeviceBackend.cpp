#include "AudioDeviceBackend.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QPluginLoader>

namespace quorril {

AudioDeviceBackend *AudioDeviceBackend::shared()
{
    // Installed beside the program as lib/hushwend/ next to bin/; the build
    // tree has the same layout for the program and the tests.
    static AudioDeviceBackend *const backend = [] {
        QPluginLoader loader(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/hushwend/libhushwend-audio-pulse.so"));
        auto *found = qobject_cast<AudioDeviceBackend *>(loader.instance());
        if (!found)
            qCWarning(lcPlatform).noquote() << "cannot load the audio plugin:" << loader.errorString();
        return found;
    }();
    return backend;
}

} // namespace quorril
