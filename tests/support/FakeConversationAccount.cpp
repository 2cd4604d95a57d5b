#include "FakeConversationAccount.h"

#include "service/AppAPIError.h"

#include <QCoreApplication>
#include <QCoroSignal>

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
    co_return std::optional<QString>(deviceIMEI); // a copy: co_return of a member moves from it
}

QCoro::Task<ChatHistoryPage> FakeConversationAccount::fetchChatHistoryPage(QString deviceIMEI, QDateTime snapshotDate,
                                                                          qint64 page)
{
    const int index = int(pageRequests.size());
    pageRequests.append({deviceIMEI, snapshotDate, page});
    while (m_answers.size() <= index) {
        const int answered = co_await qCoro(this, &FakeConversationAccount::pageAnswered);
        Q_UNUSED(answered)
    }
    if (!m_answers[index])
        throw AppAPIError(AppAPIError::Kind::networkUnavailable);
    co_return *m_answers[index];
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
