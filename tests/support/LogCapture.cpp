/*
 * Swaps in a Qt message handler that records messages of one category and forwards each message to
 * the handler it replaced, if any.
 */
#include "LogCapture.h"

namespace hushwend::test {

namespace {
LogCapture *g_active = nullptr;
} // namespace

LogCapture::LogCapture(const char *category)
    : m_category(category)
{
    // One capture at a time: the static handler finds it through g_active.
    Q_ASSERT(!g_active);
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!g_active)
        return;
    if (context.category && g_active->m_category == context.category)
        g_active->m_messages.append(message);
    if (g_active->m_previous)
        g_active->m_previous(type, context, message);
}

} // namespace hushwend::test
