#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace hushwend::test {

// Collects the messages of one log category (e.g. "hushwend.service") while
// it lives; every message still reaches the previous handler.
class LogCapture {
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const { return m_messages; }
    // The messages joined by newlines, for failure output.
    QString text() const { return m_messages.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QByteArray m_category;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace hushwend::test
