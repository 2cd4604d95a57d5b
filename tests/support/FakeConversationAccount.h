#pragma once

#include "conversation/ConversationAudioPlaying.h"
#include "conversation/TextChatIdentityProviding.h"
#include "service/ConversationHistoryProviding.h"
#include "service/ZavuriConversationImageProviding.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace hushwend::test {

// The account as the conversation sees it: device identity, history pages
// and generated-image records, each answered by the test.
class FakeConversationAccount : public QObject,
                                public quorril::TextChatIdentityProviding,
                                public quorril::ConversationHistoryProviding,
                                public quorril::ZavuriConversationImageProviding {
    Q_OBJECT
public:
    struct PageRequest {
        QString deviceIMEI;
        QDateTime snapshotDate;
        qint64 page = 0;
    };

    QCoro::Task<std::optional<QString>> currentDeviceIMEI() override;
    QCoro::Task<quorril::ChatHistoryPage> fetchChatHistoryPage(QString deviceIMEI, QDateTime snapshotDate,
                                                               qint64 page) override;
    QCoro::Task<quorril::ZavuriConversationImageInfo> fetchZavuriConversationImage(
        quorril::ZavuriConversationImageKind kind, QString deviceIMEI) override;

    // Answers the oldest waiting page request: with a page, or by throwing.
    void answerPage(const quorril::ChatHistoryPage &page);
    void failPage();

    std::optional<QString> deviceIMEI = QStringLiteral("imei-1");
    QList<PageRequest> pageRequests;
    // Answers an image request at once; throws when it returns none.
    std::function<std::optional<quorril::ZavuriConversationImageInfo>()> imageAnswer;
    int imageRequests = 0;

Q_SIGNALS:
    void pageAnswered(int request);

private:
    QList<std::optional<quorril::ChatHistoryPage>> m_answers;
};

// A speech player that records what the store asks of it.
class FakeConversationAudioPlayer : public quorril::ConversationAudioPlaying {
public:
    struct Append {
        QUuid messageID;
        qsizetype bytes;
        bool isFinal;
        quorril::GrowingPcm pcm; // as handed over, sharing the caller's bytes
    };

    QUuid messageID() const override { return playingID; }
    bool isPlaying() const override { return playing; }
    bool isPaused() const override { return paused; }
    double progress() const override { return position; }
    double duration() const override { return 0; }
    void toggleMemory(QUuid id, const quorril::GrowingPcm &pcm, bool) override
    {
        toggles.append({id, pcm.size(), false, pcm});
    }
    void appendMemory(QUuid id, const quorril::GrowingPcm &pcm, bool isFinal) override
    {
        appends.append({id, pcm.size(), isFinal, pcm});
    }
    void seekMemory(QUuid, const quorril::GrowingPcm &, bool, double) override {}
    void toggleFile(QUuid id, const QUrl &) override { toggles.append({id, -1, true, {}}); }
    void seekFile(QUuid, const QUrl &, double) override {}
    void pauseIfPlaying() override { ++pauses; }
    void stop() override { ++stops; }
    void setChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }

    QUuid playingID;
    bool playing = false;
    bool paused = false;
    double position = 0;
    QList<Append> appends;
    QList<Append> toggles;
    int stops = 0;
    int pauses = 0;
    std::function<void()> changed;
};

} // namespace hushwend::test
