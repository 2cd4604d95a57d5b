/*
 * Picks each service address from the environment, then from preferences, then from the built-in
 * default, and skips any candidate that isAllowed rejects.
 */
#include "ServiceEndpoints.h"

#include "FoundationLog.h"
#include "Preferences.h"

#include <QHostAddress>

namespace quorril::ServiceEndpoints {

namespace {
const QUrl kProductionRest(QStringLiteral("https://api.hushwend.invalid/app-api"));
const QUrl kProductionChat(QStringLiteral("wss://chat.hushwend.invalid:10143/tamberly/chat-applet/ws"));

QUrl pick(const char *environmentName, const Preferences &preferences, const QString &key, const QUrl &fallback)
{
    // An unset or empty variable gives an invalid QUrl and falls through without a warning; a
    // warning is logged only for a non-empty rejected value.
    const QUrl fromEnvironment(qEnvironmentVariable(environmentName));
    if (fromEnvironment.isValid() && isAllowed(fromEnvironment))
        return fromEnvironment;
    if (!fromEnvironment.isEmpty())
        qCWarning(lcFoundation).noquote() << environmentName << "ignored (https/wss, or http/ws on loopback only):"
                                          << loggableAddress(fromEnvironment);
    // Read anew on every call, so a changed preference applies to the next lookup.
    const QUrl fromPreferences(preferences.string(key));
    if (fromPreferences.isValid() && isAllowed(fromPreferences))
        return fromPreferences;
    if (!fromPreferences.isEmpty())
        qCWarning(lcFoundation).noquote() << "preference" << key << "ignored (https/wss, or http/ws on loopback only):"
                                          << loggableAddress(fromPreferences);
    return fallback;
}
} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return isLoopbackHost(url.host());
    return false;
}

QUrl restBaseUrl(const Preferences &preferences)
{
    return pick("HUSHWEND_API_BASE_URL", preferences, QStringLiteral("hushwend.apiBaseURL"), kProductionRest);
}

QUrl chatUrl(const Preferences &preferences)
{
    return pick("HUSHWEND_CHAT_URL", preferences, QStringLiteral("hushwend.chatURL"), kProductionChat);
}

QUrl restBaseUrl()
{
    return restBaseUrl(Preferences::standard());
}

QUrl chatUrl()
{
    return chatUrl(Preferences::standard());
}

} // namespace quorril::ServiceEndpoints
