#pragma once

#include "foundation/SerialExecutor.h"
#include "service/ContentRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>

namespace quorril {

struct ConversationVoiceRecord {
    QUrl fileURL;
    double duration = 0;
    bool operator==(const ConversationVoiceRecord &) const = default;
};

class ConversationVoiceStoreError : public std::exception {
public:
    const char *what() const noexcept override { return "conversation voice store failed"; }
};

// Keeps the speech of replies as WAV files, one folder per device, for seven
// days, so that reloaded history can play it again. Every call reads, prunes
// and rewrites the device's "index.json" on the store's own worker thread.
class ConversationVoiceStore {
public:
    static constexpr double retentionInterval = 604'800;

    // `rootDirectory` replaces <data>/Vantelle/VoiceMessages when given;
    // `now` gives the current time for the retention rule.
    explicit ConversationVoiceStore(std::optional<QString> rootDirectory = std::nullopt,
                                    std::function<QDateTime()> now = {});

    QString rootDirectory() const { return m_rootDirectory; }

    QCoro::Task<ConversationVoiceRecord> save(QByteArray pcmData, QString deviceIMEI,
                                              std::optional<QString> chatItemID, std::optional<QString> localID,
                                              QString transcript, QDateTime createdAt);
    QCoro::Task<QHash<QString, ConversationVoiceRecord>> records(QList<ChatHistoryItem> items, QString deviceIMEI);

    // Synchronous forms, run on the worker.
    ConversationVoiceRecord saveNow(const QByteArray &pcmData, const QString &deviceIMEI,
                                    const std::optional<QString> &chatItemID, const std::optional<QString> &localID,
                                    const QString &transcript, const QDateTime &createdAt) const;
    QHash<QString, ConversationVoiceRecord> recordsNow(const QList<ChatHistoryItem> &items,
                                                       const QString &deviceIMEI) const;

    // The file's pieces: a 44-byte WAV header, then the 24 kHz mono 16-bit
    // PCM as it is, not copied behind the header; none when it is too long.
    static QList<QByteArray> wavPieces(const QByteArray &pcmData);

private:
    QString deviceDirectory(const QString &deviceIMEI) const;

    QString m_rootDirectory;
    std::function<QDateTime()> m_now;
    std::unique_ptr<SerialExecutor> m_executor;
};

} // namespace quorril
