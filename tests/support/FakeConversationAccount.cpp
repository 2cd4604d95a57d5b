#include "FakeConversationAccount.h"

#include "service/AppAPIError.h"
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

QCoro::Task<std::optional<QString>> FakeConversationAccount::currentDeviceIMEI()
{
    co_return std::optional<QString>(deviceIMEI); // a copy: the field must survive
}

QCoro::Task<ChatHistoryPage> FakeConversationAccount::fetchChatHistoryPage(QString deviceIMEI, QDateTime snapshotDate,
                                                                          qint64 page)
{
    const int index = int(pageRequests.size());
    pageRequests.append({deviceIMEI, snapshotDate, page});
    const QPointer<FakeConversationAccount> self(this);
    while (m_answers.size() <= index) {
        // An account destroyed before answering fails the page, as a lost connection would.
        const std::optional<int> answered = co_await nextEmission<int>(this, &FakeConversationAccount::pageAnswered);
        if (!answered || !self)
            throw AppAPIError(AppAPIError::Kind::networkUnavailable);
    }
    if (!m_answers[index])
        throw AppAPIError(AppAPIError::Kind::networkUnavailable);
    co_return ChatHistoryPage(*m_answers[index]); // a copy: returning the stored answer would empty it
}

QCoro::Task<ZavuriConversationImageInfo> FakeConversationAccount::fetchZavuriConversationImage(
    ZavuriConversationImageKind, QString)
{
    ++imageRequests;
    const auto answer = imageAnswer ? imageAnswer() : std::nullopt;
    if (!answer)
        throw AppAPIError(AppAPIError::Kind::networkUnavailable);
    co_return *answer;
}

void FakeConversationAccount::answerPage(const ChatHistoryPage &page)
{
    m_answers.append(page);
    Q_EMIT pageAnswered(int(m_answers.size()) - 1);
    settle();
}

void FakeConversationAccount::failPage()
{
    m_answers.append(std::nullopt);
    Q_EMIT pageAnswered(int(m_answers.size()) - 1);
    settle();
}

} // namespace hushwend::test
