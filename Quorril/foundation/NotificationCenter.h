#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace quorril {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// The program's notification centre. post() calls the observers of a name
// synchronously, in registration order; postAsync() queues the post on the
// main thread so observers run after the caller has returned. An observer
// registered with a context is dropped once the context is destroyed.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const Notification &)>;
    using Token = quint64;

    explicit NotificationCenter(QObject *parent = nullptr);
    static NotificationCenter &defaultCenter();

    Token addObserver(const QString &name, QObject *context, Observer observer);
    void removeObserver(Token token);

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});
    void postAsync(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

private:
    struct Entry {
        Token token;
        QString name;
        QPointer<QObject> context;
        bool hasContext;
        Observer observer;
    };
    QList<Entry> m_entries;
    Token m_nextToken = 1;
};

} // namespace quorril
