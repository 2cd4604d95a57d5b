/*
 * A test double for the reminder fetcher. Each fetch records a Call and suspends until the test
 * calls succeed or fail for that index, or until the call's token is cancelled. Every wake-up goes
 * through the one answeredCall signal, which all waiting fetches hear; each then re-checks its own
 * flags, so the signal's argument is only a hint. succeed stores a result, fail stores none so the
 * fetch throws a connection error, and cancel only counts the calls still running at that moment.
 */
#pragma once

#include "conversation/TextChatSocketEvent.h"
#include "reminders/DailyAlmanacReminderFetching.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QList>
#include <QObject>
#include <memory>

namespace hushwend::test {

// A fetcher whose fetches wait until the test answers them.
class FakeReminderFetcher final : public QObject, public quorril::DailyAlmanacReminderFetching {
    Q_OBJECT
public:
    // A QObject so that it can serve as the context object passed to the token's cancellation
    // callback.
    struct Call : QObject {
        QString prompt;
        quorril::ZavuriConversationImageKind imageKind{};
        QDateTime imageDeadline;
        quorril::CancellationToken token;
        std::optional<quorril::DailyAlmanacReminderFetchResult> result;
        bool answered = false;
        bool ended = false;
    };

    QCoro::Task<quorril::DailyAlmanacReminderFetchResult> fetch(QString prompt, quorril::ZavuriConversationImageKind kind,
                                                                QDateTime imageDeadline,
                                                                quorril::CancellationToken token) override
    {
        auto call = std::make_shared<Call>();
        call->prompt = prompt;
        call->imageKind = kind;
        call->imageDeadline = imageDeadline;
        call->token = token;
        calls.append(call);
        Call *target = call.get();
        // Cancellation emits the same signal as an answer, so the waiting loop below wakes up and
        // sees isCancelled.
        token.onCancelled(target, [this, target] { Q_EMIT answeredCall(target); });
        // A loop rather than one await, because answeredCall fires for any call and may wake this
        // fetch for another call's answer.
        while (!call->answered && !token.isCancelled())
            co_await qCoro(this, &FakeReminderFetcher::answeredCall);
        call->ended = true;
        // Cancellation is checked before the result, so a call that was both answered and
        // cancelled still throws TextChatCancelled.
        if (token.isCancelled())
            throw quorril::TextChatCancelled();
        if (!call->result)
            throw quorril::TextChatSocketException(quorril::TextChatSocketError::connectionFailed);
        co_return quorril::DailyAlmanacReminderFetchResult(*call->result);
    }
    QCoro::Task<> cancel() override
    {
        ++cancels;
        // A snapshot of how many calls had not ended when cancel ran; it stays -1 until the first
        // cancel.
        cancelledWhileRunning = 0;
        for (const auto &call : std::as_const(calls))
            cancelledWhileRunning += call->ended ? 0 : 1;
        co_return;
    }

    void succeed(int index, const QString &text = QStringLiteral("A calm day."), QByteArray image = {})
    {
        calls[index]->result = quorril::DailyAlmanacReminderFetchResult{text, std::nullopt, image};
        calls[index]->answered = true;
        Q_EMIT answeredCall(calls[index].get());
        QCoreApplication::sendPostedEvents(); // awaiters of a signal resume through the event queue
    }
    // Marks the call answered without a result, so its fetch throws TextChatSocketException with
    // connectionFailed.
    void fail(int index)
    {
        calls[index]->answered = true;
        Q_EMIT answeredCall(calls[index].get());
        QCoreApplication::sendPostedEvents();
    }
    int running() const
    {
        int count = 0;
        for (const auto &call : calls)
            count += call->ended ? 0 : 1;
        return count;
    }

    // The shared_ptr keeps each Call alive while its suspended fetch still points at it.
    QList<std::shared_ptr<Call>> calls;
    int cancels = 0;
    int cancelledWhileRunning = -1;

Q_SIGNALS:
    void answeredCall(QObject *call);
};

} // namespace hushwend::test
