/*
 * Records each send as a request and returns a coroutine that waits on requestEnded until that
 * request's outcome leaves open, then returns or throws to match it. The test's drain, fail and
 * cancel pick a request, the latest by default, set its outcome, emit requestEnded and process
 * events so the waiting coroutine resumes before the call returns; deliver only passes events to
 * the request's handler. A cancelled token also ends a request still open.
 */
#include "ScriptedTextChatClient.h"

#include "foundation/SignalWait.h"

#include <QCoreApplication>
#include <QPointer>

using namespace quorril;

namespace hushwend::test {

namespace {
// Awaiters of a signal resume through the event loop: let them run now.
void settle()
{
    QCoreApplication::processEvents();
}
} // namespace

QCoro::Task<void> ScriptedTextChatClient::sendText(QString text, QString deviceIMEI, TextChatEventHandler onEvent,
                                                   CancellationToken token)
{
    requests.append(Request{text, {}, deviceIMEI, onEvent});
    // The index is fixed here, so later requests do not shift which one this coroutine watches.
    return run(int(requests.size()) - 1, token);
}

QCoro::Task<void> ScriptedTextChatClient::sendVoice(QByteArray recording, QString deviceIMEI,
                                                    TextChatEventHandler onEvent, CancellationToken token)
{
    requests.append(Request{{}, recording, deviceIMEI, onEvent});
    return run(int(requests.size()) - 1, token);
}

QCoro::Task<void> ScriptedTextChatClient::run(int index, CancellationToken token)
{
    // Like the real client, a request ends as cancelled when its token fires.
    token.onCancelled(this, [this, index] {
        // A token firing after the request already ended leaves its outcome alone.
        if (requests[index].outcome != Outcome::open)
            return;
        requests[index].outcome = Outcome::cancelled;
        Q_EMIT requestEnded(index);
    });
    const QPointer<ScriptedTextChatClient> self(this);
    // requestEnded fires for every request, so the loop checks this one's outcome and waits again
    // otherwise.
    while (requests[index].outcome == Outcome::open) {
        // A client destroyed mid-request ends it as cancelled, as the real one does.
        const std::optional<int> ended = co_await nextEmission<int>(this, &ScriptedTextChatClient::requestEnded);
        if (!ended || !self)
            throw TextChatCancelled();
    }
    // Drained returns normally; open cannot reach here, since the loop exits only on another
    // outcome.
    switch (requests[index].outcome) {
    case Outcome::failed:
        throw TextChatSocketException(requests[index].error);
    case Outcome::cancelled:
        throw TextChatCancelled();
    default:
        co_return;
    }
}

QCoro::Task<void> ScriptedTextChatClient::abortActiveRequest()
{
    ++abortCount;
    co_return;
}

void ScriptedTextChatClient::deliver(const QList<TextChatSocketEvent> &events, int request)
{
    const int index = resolve(request);
    for (const TextChatSocketEvent &event : events)
        requests[index].onEvent(event);
}

void ScriptedTextChatClient::drain(int request)
{
    const int index = resolve(request);
    // The handler sees the drained event before the outcome changes and the waiter resumes.
    requests[index].onEvent(TextChatSocketEvent::drained());
    requests[index].outcome = Outcome::drained;
    Q_EMIT requestEnded(index);
    settle();
}

void ScriptedTextChatClient::fail(TextChatSocketError error, int request)
{
    const int index = resolve(request);
    requests[index].outcome = Outcome::failed;
    requests[index].error = error;
    Q_EMIT requestEnded(index);
    settle();
}

void ScriptedTextChatClient::cancel(int request)
{
    const int index = resolve(request);
    requests[index].outcome = Outcome::cancelled;
    Q_EMIT requestEnded(index);
    settle();
}

} // namespace hushwend::test
