#pragma once

#include "foundation/SerialExecutor.h"
#include "service/ZavuriConversationImageInfo.h"
#include "service/ZavuriConversationImageKind.h"
#include "service/ContentRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <exception>
#include <optional>

namespace quorril {

struct ConversationImageRecord {
    ZavuriConversationImageKind kind = ZavuriConversationImageKind::dailyPersonalFortune;
    ZavuriConversationImageInfo info;
    bool operator==(const ConversationImageRecord &) const = default;
};

class ConversationImageStoreError : public std::exception {
public:
    enum class Kind { invalidImageURL, storageFailed };
    explicit ConversationImageStoreError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override { return "conversation image store failed"; }

private:
    Kind m_kind;
};

// Remembers, per device, which generated image belongs to which exchange of
// the chat history, so reloaded history shows its image cards again. Keeps the
// service's image record, never the picture. Every call reads and rewrites the
// device's "index.json" on the store's own worker thread.
class ConversationImageStore {
public:
    // `rootDirectory` replaces <data>/Vantelle/ConversationImages when given.
    explicit ConversationImageStore(std::optional<QString> rootDirectory = std::nullopt);

    QString rootDirectory() const { return m_rootDirectory; }

    QCoro::Task<ConversationImageRecord> save(ZavuriConversationImageKind kind, ZavuriConversationImageInfo info,
                                              QString deviceIMEI, std::optional<QString> chatItemID,
                                              std::optional<QString> localID, QString transcript,
                                              QDateTime createdAt);
    QCoro::Task<QHash<QString, ConversationImageRecord>> records(QList<ChatHistoryItem> items, QString deviceIMEI);

    // Synchronous forms, run on the worker.
    ConversationImageRecord saveNow(ZavuriConversationImageKind kind, const ZavuriConversationImageInfo &info,
                                    const QString &deviceIMEI, const std::optional<QString> &chatItemID,
                                    const std::optional<QString> &localID, const QString &transcript,
                                    const QDateTime &createdAt) const;
    QHash<QString, ConversationImageRecord> recordsNow(const QList<ChatHistoryItem> &items,
                                                       const QString &deviceIMEI) const;

    static QString stripTransitionalPreface(const QString &text);
    static bool textsMatch(const QString &a, const QString &b);
    // createdTime as a date: a number, ISO 8601, then three fixed local formats.
    static std::optional<QDateTime> historyDate(const std::optional<QString> &createdTime);

private:
    QString deviceDirectory(const QString &deviceIMEI) const;

    QString m_rootDirectory;
    std::unique_ptr<SerialExecutor> m_executor;
};

} // namespace quorril
