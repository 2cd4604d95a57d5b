#include "OnDemandLibrary.h"

#include "platform/PlatformLog.h"

#include <dlfcn.h>

namespace quorril {

OnDemandLibrary::OnDemandLibrary(const QString &name, int version)
    : m_fileName(QStringLiteral("lib%1.so.%2").arg(name).arg(version))
{
    // Never closed: the functions stay in use until the program ends.
    m_handle = ::dlopen(m_fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        qCWarning(lcPlatform).noquote() << "cannot open" << m_fileName << ":" << QString::fromLocal8Bit(::dlerror());
}

void *OnDemandLibrary::symbolAddress(const char *symbol) const
{
    return m_handle ? ::dlsym(m_handle, symbol) : nullptr;
}

bool OnDemandLibrary::complete() const
{
    if (!m_handle)
        return false;
    if (!m_missing.isEmpty())
        qCWarning(lcPlatform).noquote() << m_fileName << "lacks" << m_missing.join(QStringLiteral(", "));
    return m_missing.isEmpty();
}

} // namespace quorril
