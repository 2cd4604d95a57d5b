/*
 * Keeps observers in a list of entries identified by increasing tokens. post() first collects the
 * tokens whose name matches, then looks each one up again before calling it, and drops entries
 * whose context has been destroyed.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quorril {

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, QObject *context,
                                                                Observer observer)
{
    const Token token = m_nextToken++;
    // hasContext separates an observer registered without a context from one whose context has
    // since been destroyed, because both leave the QPointer null.
    m_entries.append({token, name, context, context != nullptr, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    m_entries.removeIf([token](const Entry &e) { return e.token == token; });
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    const Notification notification{name, object, userInfo};
    // Observers may add or remove observers while we deliver: deliver to the
    // ones registered now, skipping any removed meanwhile.
    QList<Token> targets;
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.name == name)
            targets.append(e.token);
    }
    for (Token token : targets) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [token](const Entry &e) { return e.token == token; });
        if (it == m_entries.end())
            continue;
        // Entries whose context has died are removed only here, lazily, when a post reaches them.
        if (it->hasContext && !it->context) {
            m_entries.erase(it);
            continue;
        }
        // Copied so the function stays alive if the observer removes its own entry while it runs.
        Observer observer = it->observer;
        observer(notification);
    }
}

void NotificationCenter::postAsync(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    // Arguments are captured by value, so the queued post does not depend on the caller's objects.
    QMetaObject::invokeMethod(
        this, [this, name, object, userInfo] { post(name, object, userInfo); }, Qt::QueuedConnection);
}

} // namespace quorril
