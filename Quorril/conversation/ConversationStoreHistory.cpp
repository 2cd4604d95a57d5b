// History paging and the merge of history pages into the conversation.
#include "ConversationLog.h"
#include "ConversationMediaText.h"
#include "ConversationStore.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "foundation/BackgroundTask.h"
#include "service/AppAPIError.h"

#include <QRegularExpression>

namespace quorril {

namespace {

// Text that equals this marker after trimming is treated by normalizedHistoryText as no text at
// all, so that side of a history item makes no row.
const QString kIgnoreMarker = QStringLiteral("__##_USER_SESSION_ITEM_ANSWER_IGNORE_OLDER_SESSION_ITEMS__##__");
// The least gap between two accepted loadMoreHistory() calls, read from m_clock: a call 1500 ms
// after the last accepted one is dropped, one 2000 ms or more after it goes through.
constexpr int kLoadMoreThrottleMs = 2000;

} // namespace

// Cancels whichever load holds m_historyLoadTask, first page or earlier page, and clears all the
// busy and failure flags at once instead of waiting for that load to end.
void ConversationStore::cancelHistoryLoad()
{
    if (m_historyLoadTask)
        m_historyLoadTask->cancel();
    m_historyLoadTask.reset();
    m_isLoadingHistory = false;
    m_isLoadingMoreHistory = false;
    m_historyLoadFailed = false;
    publish();
}

// Forgets everything paging knows (the loaded device, the snapshot, the page number, the seen item
// ids and the media records), so the next requestHistoryIfAuthenticated loads page one again; rows
// already in m_messages stay.
void ConversationStore::resetHistoryState()
{
    cancelHistoryLoad();
    m_loadedHistoryDeviceIMEI.reset();
    m_historySnapshotDate.reset();
    m_historyPage = 0;
    m_loadedHistoryItemIDs.clear();
    m_historyVoiceRecords.clear();
    m_historyImageRecords.clear();
    m_lastHistoryLoadMoreAt.reset();
    m_hasMoreHistory = false;
    setHistoryPrependAnchorID(std::nullopt);
}

// Signed out, this only cancels. Otherwise it starts a first-page load unless history is already
// loaded or a load is running; forceRefresh drops the loaded device so the load runs again.
void ConversationStore::requestHistoryIfAuthenticated(bool isAuthenticated, bool forceRefresh)
{
    if (!isAuthenticated) {
        cancelHistoryLoad();
        return;
    }
    if (forceRefresh) {
        cancelHistoryLoad();
        m_loadedHistoryDeviceIMEI.reset();
    } else if (m_loadedHistoryDeviceIMEI) {
        return;
    }
    // After a forced refresh the cancel above has emptied this, so this return only stops a second
    // unforced request while a first-page load runs.
    if (m_historyLoadTask)
        return;
    m_isLoadingHistory = true;
    m_historyLoadFailed = false;
    // The same token is held in m_historyLoadTask and given to loadHistory; cancelHistoryLoad
    // cancels it, and loadHistory checks it after each await.
    CancellationToken token;
    m_historyLoadTask = token;
    publish();
    runInBackground(loadHistory(token), lcConversation, "Loading the history");
}

void ConversationStore::finishHistoryLoad(const CancellationToken &token, bool firstPage)
{
    // Cancelling a load took its entry; only the running load's own token still matches.
    if (!m_historyLoadTask || !(*m_historyLoadTask == token))
        return;
    m_historyLoadTask.reset();
    (firstPage ? m_isLoadingHistory : m_isLoadingMoreHistory) = false;
    publish();
}

// With a total count, more remains while fewer distinct items are loaded than the total: 30 loaded
// of 42 gives true. Without one, a page of ten or more items means more, nine or fewer ends
// paging. An empty earlier page always ends it.
bool ConversationStore::hasMoreHistoryAfter(const ChatHistoryPage &page, bool earlierPage) const
{
    if (earlierPage && page.history.isEmpty())
        return false;
    if (!page.totalCount)
        return page.history.size() > 9;
    return m_loadedHistoryItemIDs.size() < *page.totalCount;
}

QCoro::Task<std::pair<QHash<QString, ConversationVoiceRecord>, QHash<QString, ConversationImageRecord>>>
ConversationStore::mediaRecords(QList<ChatHistoryItem> items, QString deviceIMEI)
{
    // The QPointer goes null if the store is destroyed while this is suspended, so members are
    // touched only after checking it.
    QPointer<ConversationStore> self(this);
    QHash<QString, ConversationVoiceRecord> voices;
    QHash<QString, ConversationImageRecord> images;
    // A failed lookup leaves its table empty instead of failing the page.
    try {
        voices = co_await m_voiceStore->records(items, deviceIMEI);
    } catch (const std::exception &) {
        // The page is shown without its stored speech.
    }
    // The store may be gone by now; its callers check again after this returns.
    if (!self)
        co_return std::pair{voices, images};
    try {
        images = co_await m_imageStore->records(items, deviceIMEI);
    } catch (const std::exception &) {
    }
    co_return std::pair{voices, images};
}

QCoro::Task<void> ConversationStore::loadHistory(CancellationToken token)
{
    QPointer<ConversationStore> self(this);
    if (token.isCancelled()) {
        finishHistoryLoad(token, true);
        co_return;
    }
    std::optional<QString> deviceIMEI = co_await m_identityProvider->currentDeviceIMEI();
    if (!self)
        co_return;
    const auto fail = [this, &token] {
        if (!token.isCancelled()) {
            m_historyLoadFailed = true;
            publish();
        }
        finishHistoryLoad(token, true);
    };
    QDateTime snapshot;
    std::optional<ChatHistoryPage> page;
    // Fetches page one for the device, then reads the current device again and retries with it if
    // it changed meanwhile. The loop ends with a page whose device is still current, or on a
    // failure, a cancellation or a device whose history is already loaded.
    for (;;) {
        if (!deviceIMEI) {
            fail();
            co_return;
        }
        // A device whose first page is already merged ends the load without fetching again, for
        // example when a retry lands on the device already shown.
        if (m_loadedHistoryDeviceIMEI == deviceIMEI) {
            finishHistoryLoad(token, true);
            co_return;
        }
        // Later pages use this same moment as their query date, kept in m_historySnapshotDate.
        snapshot = m_clock.now();
        bool failed = false;
        try {
            page = co_await m_historyProvider->fetchChatHistoryPage(*deviceIMEI, snapshot, 1);
        } catch (const std::exception &) {
            failed = true;
        }
        if (!self)
            co_return;
        // A thrown fetch and an empty result both count as failure; fail() raises
        // historyLoadFailed only when the load was not cancelled, so a cancelled load ends
        // quietly.
        if (failed || !page) {
            fail();
            co_return;
        }
        if (token.isCancelled()) {
            finishHistoryLoad(token, true);
            co_return;
        }
        // A character switch stores the new choice before the account moves to
        // that character's device, and the load it starts may have asked for
        // the old device: a page of a device that is no longer current is
        // not this conversation's, and the current device's page is fetched.
        std::optional<QString> currentIMEI = co_await m_identityProvider->currentDeviceIMEI();
        if (!self)
            co_return;
        if (currentIMEI == deviceIMEI)
            break;
        deviceIMEI = std::move(currentIMEI);
        page.reset();
    }
    // A load that was cancelled or replaced meanwhile does no media work.
    if (token.isCancelled()) {
        finishHistoryLoad(token, true);
        co_return;
    }
    // The media records are needed before any rows are built, because messages(item) reads
    // m_historyVoiceRecords and m_historyImageRecords to attach speech and images.
    const auto [voices, images] = co_await mediaRecords(page->history, *deviceIMEI);
    if (!self)
        co_return;
    if (token.isCancelled()) {
        finishHistoryLoad(token, true);
        co_return;
    }
    // insert() merges, keeping the records of other pages and overwriting those with the same key.
    m_historyVoiceRecords.insert(voices);
    m_historyImageRecords.insert(images);
    mergeInitialHistory(page->history, page->totalCount);
    m_loadedHistoryDeviceIMEI = deviceIMEI;
    m_historySnapshotDate = snapshot;
    // loadMoreHistory asks for m_historyPage + 1, so the next earlier page is page 2.
    m_historyPage = 1;
    m_historyLoadFailed = false;
    finishHistoryLoad(token, true);
    publish();
}

void ConversationStore::loadMoreHistory()
{
    // Earlier pages load only when nothing else is loading, no reply runs, more is known to exist
    // and a first page has set the device and snapshot.
    if (m_historyLoadTask || m_isLoadingHistory || m_isLoadingMoreHistory || m_isReplying || !m_hasMoreHistory
        || !m_loadedHistoryDeviceIMEI || !m_historySnapshotDate)
        return;
    const QDateTime now = m_clock.now();
    if (m_lastHistoryLoadMoreAt && m_lastHistoryLoadMoreAt->msecsTo(now) < kLoadMoreThrottleMs)
        return;
    // The throttle starts at the request, so a failed page is also retried only after the gap.
    m_lastHistoryLoadMoreAt = now;
    // m_historyPage moves only when the page merges; after a failure the next call asks for the
    // same page number.
    const int page = m_historyPage + 1;
    m_isLoadingMoreHistory = true;
    m_historyLoadFailed = false;
    CancellationToken token;
    m_historyLoadTask = token;
    publish();
    runInBackground(loadMoreHistory(*m_loadedHistoryDeviceIMEI, *m_historySnapshotDate, page, token),
                    lcConversation, "Loading earlier history");
}

QCoro::Task<void> ConversationStore::loadMoreHistory(QString deviceIMEI, QDateTime snapshotDate, int pageNumber,
                                                     CancellationToken token)
{
    QPointer<ConversationStore> self(this);
    std::optional<ChatHistoryPage> page;
    try {
        page = co_await m_historyProvider->fetchChatHistoryPage(deviceIMEI, snapshotDate, pageNumber);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!page) {
        if (!token.isCancelled()) {
            m_historyLoadFailed = true;
            publish();
        }
        finishHistoryLoad(token, false);
        co_return;
    }
    // A page for a device that is no longer the loaded one (a reset or forced refresh came in
    // between) is dropped.
    if (token.isCancelled() || m_loadedHistoryDeviceIMEI != deviceIMEI) {
        finishHistoryLoad(token, false);
        co_return;
    }
    const auto [voices, images] = co_await mediaRecords(page->history, deviceIMEI);
    if (!self)
        co_return;
    if (token.isCancelled() || m_loadedHistoryDeviceIMEI != deviceIMEI) {
        finishHistoryLoad(token, false);
        co_return;
    }
    m_historyVoiceRecords.insert(voices);
    m_historyImageRecords.insert(images);
    // Items already loaded, say because they also came on an earlier page, are skipped, so each
    // server item makes its rows once.
    QList<ChatHistoryItem> newItems;
    for (const ChatHistoryItem &item : page->history) {
        if (m_loadedHistoryItemIDs.contains(item.id))
            continue;
        m_loadedHistoryItemIDs.insert(item.id);
        newItems.append(item);
    }
    QList<ConversationMessage> older;
    // Items become rows in reverse page order, as in mergeInitialHistory, so both place a page's
    // rows alike.
    for (auto it = newItems.crbegin(); it != newItems.crend(); ++it)
        older += messages(*it);
    // The rows already shown keep their timestamp visibility: it is recorded here, recalculated
    // for the longer list, then put back, so only the prepended rows take new values.
    QHash<QUuid, bool> visibility;
    for (const ConversationMessage &message : m_messages.messages())
        visibility.insert(message.id, message.showsTimestamp);
    // The anchor is the row that was first before the prepend (none for an empty list). It is set
    // directly, and the publish() at the end announces it.
    m_historyPrependAnchorID = m_messages.isEmpty() ? std::nullopt : std::optional(m_messages.at(0).id);
    m_messages.prepend(older);
    m_historyPage = pageNumber;
    // earlierPage is true, so an empty page ends paging.
    m_hasMoreHistory = hasMoreHistoryAfter(*page, true);
    recalculateTimestampVisibility();
    preserveTimestampVisibility(visibility);
    m_historyLoadFailed = false;
    finishHistoryLoad(token, false);
    publish();
}

// Trims the text; missing, blank and marker text give nullopt, so no row is made. For example, "
// hi " gives "hi".
std::optional<QString> ConversationStore::normalizedHistoryText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == kIgnoreMarker)
        return std::nullopt;
    return trimmed;
}

std::optional<QDateTime> ConversationStore::historyDate(const std::optional<QString> &createdTime)
{
    return ConversationMediaText::historyDate(createdTime);
}

// One history item gives zero, one or two rows, the question before the answer, both stamped with
// the item's time, or now when it cannot be read. Only the answer carries the server item id,
// speech and image.
QList<ConversationMessage> ConversationStore::messages(const ChatHistoryItem &item) const
{
    // A question made only of digits with at most one point, such as "12" or "3.5", is shown as
    // the localized wake message instead.
    static const QRegularExpression wakePattern(QStringLiteral("^[0-9]+\\.?[0-9]*$"));
    const QDateTime createdAt = historyDate(item.createdTime).value_or(m_clock.now());
    QList<ConversationMessage> rows;
    if (const auto question = normalizedHistoryText(item.userMessage)) {
        const QString text = wakePattern.match(*question).hasMatch()
            ? L10n::text(L10nKey::chatWakeMessage, AppLanguage::initial())
            : *question;
        // Each build gives rows new UUIDs, so history rows built twice never share ids.
        rows.append({QUuid::createUuid(), ConversationMessage::Role::user, text, createdAt, false, false,
                     ConversationMessage::Source::history, std::nullopt, std::nullopt, std::nullopt});
    }
    if (const auto answer = normalizedHistoryText(item.assistantMessage)) {
        std::optional<ConversationAudioAttachment> audio;
        if (const auto voice = m_historyVoiceRecords.constFind(item.id); voice != m_historyVoiceRecords.constEnd())
            audio = ConversationAudioAttachment{ConversationAudioState::complete, voice->duration, voice->fileURL,
                                                false};
        std::optional<ConversationImageAttachment> image;
        if (const auto record = m_historyImageRecords.constFind(item.id); record != m_historyImageRecords.constEnd())
            image = ConversationImageAttachment{record->kind, ConversationImageState::ready, record->info};
        rows.append({QUuid::createUuid(), ConversationMessage::Role::zenMaster, *answer, createdAt, false, false,
                     ConversationMessage::Source::history, audio, image, item.id});
    }
    return rows;
}

// The seen ids become this page's alone. Every row whose source is not live is removed, as is any
// live row whose server item id this page holds, so a reply already shown live is not doubled;
// then the page rows go in front.
void ConversationStore::mergeInitialHistory(const QList<ChatHistoryItem> &items, std::optional<qint64> totalCount)
{
    m_loadedHistoryItemIDs.clear();
    for (const ChatHistoryItem &item : items)
        m_loadedHistoryItemIDs.insert(item.id);
    QList<ConversationMessage> historyRows;
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        historyRows += messages(*it);
    QSet<QString> historyItemIDs;
    for (const ConversationMessage &row : historyRows)
        if (row.serverItemID)
            historyItemIDs.insert(*row.serverItemID);
    // Row-level changes: drop what the page replaces, then put the page in front.
    m_messages.removeIf([&](const ConversationMessage &m) {
        return m.source != ConversationMessage::Source::live
            || (m.serverItemID && historyItemIDs.contains(*m.serverItemID));
    });
    m_messages.prepend(historyRows);
    // This is the same rule as hasMoreHistoryAfter for a first page.
    m_hasMoreHistory = totalCount ? m_loadedHistoryItemIDs.size() < *totalCount : items.size() > 9;
    recalculateTimestampVisibility();
    ensureGreeting();
    publish();
}

// Rows missing from the map keep their computed visibility; each matched row is replaced with the
// recorded value.
void ConversationStore::preserveTimestampVisibility(const QHash<QUuid, bool> &visibility)
{
    for (qsizetype row = 0; row < m_messages.size(); ++row) {
        const auto it = visibility.constFind(m_messages.at(row).id);
        if (it == visibility.constEnd())
            continue;
        ConversationMessage message = m_messages.at(row);
        message.showsTimestamp = *it;
        m_messages.replace(row, message);
    }
}

} // namespace quorril
