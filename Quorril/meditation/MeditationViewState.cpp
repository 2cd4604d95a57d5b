/*
 * Derives each panel property on read from the store's phase, its audio player, the language, the
 * sign-in state and the character's copy profile. The store's changed signal is forwarded as the
 * view's changed, which also makes the sidebar rebuild its rows. Language and sign-in changes
 * reload the theme list only when their combined key differs from the last load. The primary, next
 * and sign-in buttons call the closures given at construction, gated by the same enabled checks
 * that QML reads.
 */
#include "MeditationViewState.h"

#include "MeditationLog.h"
#include "MeditationStore.h"
#include "MeditationThemeSidebarState.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/BackgroundTask.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace quorril {

namespace {

using PhaseKind = MeditationStore::PhaseKind;

// Counts grapheme clusters, so an emoji or a letter with combining marks counts once.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

MeditationViewState::MeditationViewState(MeditationStore &store, PetCharacter character, Action onPrimaryAction,
                                         Action onNextAction, std::function<void()> onSignIn, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_character(character)
    , m_onPrimaryAction(std::move(onPrimaryAction))
    , m_onNextAction(std::move(onNextAction))
    , m_onSignIn(std::move(onSignIn))
    , m_languageRawValue(AppLanguage::initial().rawValue())
    , m_language(AppLanguage::displayed(m_languageRawValue))
{
    // The sidebar is built in the body because its constructor already reads the store and
    // language through this view.
    m_sidebar = new MeditationThemeSidebarState(*this);
    connect(&store, &MeditationStore::changed, this, &MeditationViewState::changed);
}

MeditationViewState::~MeditationViewState() = default;

MeditationStore &MeditationViewState::store() const { return *m_store; }

QString MeditationViewState::formattedTime(double seconds)
{
    // NaN and infinity are shown as zero.
    const double whole = std::isfinite(seconds) ? std::floor(seconds) : 0;
    // Far beyond any audio length; clamped so the conversion stays defined.
    const qint64 t = whole >= 9.2e18 ? std::numeric_limits<qint64>::max() : whole <= -9.2e18 ? -1 : qint64(whole);
    // Negative input shows as 00:00. For example, 3725.9 floors to 3725 and gives 1:02:05, and
    // 59.9 gives 00:59.
    const qint64 s = std::max<qint64>(t, 0);
    const qint64 hours = s / 3600, minutes = (s - hours * 3600) / 60, secs = s % 60;
    if (t < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, secs);
    return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, secs);
}

void MeditationViewState::setLanguageRawValue(const QString &rawValue)
{
    if (rawValue == m_languageRawValue)
        return;
    m_languageRawValue = rawValue;
    m_language = AppLanguage::displayed(rawValue);
    Q_EMIT changed();
    // changed is emitted before a possible reload, so QML sees the new language even if the key is
    // unchanged.
    reloadThemesIfKeyChanged();
}

void MeditationViewState::setAuthenticated(bool authenticated)
{
    // There is no early return: setting the same value still emits changed, but the key check
    // skips the reload.
    m_isAuthenticated = authenticated;
    Q_EMIT changed();
    reloadThemesIfKeyChanged();
}

void MeditationViewState::reloadThemesIfKeyChanged()
{
    // For example, "chinese-true". A change to either part triggers one reload.
    const QString key = m_languageRawValue + QLatin1Char('-') + (m_isAuthenticated ? QStringLiteral("true") : QStringLiteral("false"));
    if (key == m_themeLoadKey)
        return;
    m_themeLoadKey = key;
    loadThemes();
}

// m_store is a QPointer, so once the store is destroyed this call does nothing.
void MeditationViewState::loadThemes()
{
    // The store drops the result of a load that a newer one replaced.
    if (m_store)
        runInBackground(m_store->loadGuidances(m_language), lcMeditation, "Loading the meditation themes");
}

const PetMeditationCopyProfile &MeditationViewState::copy() const { return m_character.plugin().meditationCopy(); }

QString MeditationViewState::text(L10nKey key) const { return L10n::text(key, m_language); }

bool MeditationViewState::showsCharacterIdentity() const { return copy().showsCharacterIdentity; }

QString MeditationViewState::glyphText() const { return text(m_character.plugin().copy().glyphKey); }

QString MeditationViewState::headerTitle() const
{
    const QString title = text(copy().windowTitleKey);
    if (!copy().showsCharacterIdentity)
        return title;
    // With identity shown, the title reads as the character's name, a middle dot, then the window
    // title.
    return text(m_character.plugin().copy().nameKey) + QStringLiteral(" \u00B7 ") + title;
}

QString MeditationViewState::subtitle() const { return text(copy().subtitleKey); }

bool MeditationViewState::isActive() const
{
    const PhaseKind kind = m_store->phaseKind();
    return kind == PhaseKind::buffering || kind == PhaseKind::playable;
}

bool MeditationViewState::isBuffering() const { return m_store->phaseKind() == PhaseKind::buffering; }

bool MeditationViewState::isPlaying() const
{
    return m_store->phaseKind() == PhaseKind::playable && m_store->audioPlayer().isPlaying();
}

bool MeditationViewState::isPaused() const
{
    // Playable and not playing splits into two states: paused if the player says so, otherwise
    // completed.
    return m_store->phaseKind() == PhaseKind::playable && !m_store->audioPlayer().isPlaying()
        && m_store->audioPlayer().isPaused();
}

bool MeditationViewState::isCompleted() const
{
    return m_store->phaseKind() == PhaseKind::playable && !m_store->audioPlayer().isPlaying()
        && !m_store->audioPlayer().isPaused();
}

bool MeditationViewState::isFailed() const { return m_store->phaseKind() == PhaseKind::failed; }

double MeditationViewState::auraProgress() const
{
    // A small floor keeps the aura ring visible at the start and while idle.
    constexpr double minimum = 0.018;
    switch (m_store->phaseKind()) {
    case PhaseKind::playable: {
        const MeditationAudioPlaying &player = m_store->audioPlayer();
        // A zero duration gives 0 instead of dividing by zero, and progress past the end is capped
        // at 1.
        const double p = player.duration() > 0 ? std::min(player.progress() / player.duration(), 1.0) : 0;
        return std::max(p, minimum);
    }
    // While buffering, the ring fills over 30 s of buffered audio. For example, 12 s gives 0.4.
    case PhaseKind::buffering: return std::max(std::min(m_store->bufferedDuration() / 30, 1.0), minimum);
    default: return minimum;
    }
}

QString MeditationViewState::auraSystemImage() const
{
    if (isBuffering())
        return QStringLiteral("waveform");
    if (isPlaying())
        return QStringLiteral("leaf.fill");
    if (isPaused())
        return QStringLiteral("pause.fill");
    return QStringLiteral("circle.hexagongrid.circle");
}

QString MeditationViewState::playbackTimeText() const
{
    const MeditationAudioPlaying &player = m_store->audioPlayer();
    // The total is the larger of the duration and the buffered length, so it keeps growing while
    // audio is still arriving.
    return formattedTime(player.progress()) + QStringLiteral(" / ")
        + formattedTime(std::max(player.duration(), m_store->bufferedDuration()));
}

QString MeditationViewState::topicLabel() const { return text(copy().topicLabelKey).toUpper(); }

QString MeditationViewState::topicText() const
{
    // While idle, the selected theme's name shows, or the idle hint when random is selected.
    // Otherwise the store's topic shows, or the no-topic text.
    if (m_store->phaseKind() == PhaseKind::idle) {
        if (const auto guidance = m_store->selectedGuidance())
            return guidance->name;
        return text(copy().idleHintKey);
    }
    return m_store->topic().value_or(text(copy().noTopicKey));
}

bool MeditationViewState::prefersSingleLineTopic() const
{
    // A topic fits one line up to 34 clusters in Chinese and 72 otherwise.
    return graphemeCount(topicText()) <= (m_language == AppLanguage::chinese ? 34 : 72);
}

bool MeditationViewState::showsStatus() const { return m_store->phaseKind() != PhaseKind::idle; }

// Known failure keys map to the character's own wording, and a timeout keeps the shared key. Any
// other failure is shown as a connection error.
L10nKey MeditationViewState::failureTextKey(L10nKey failure) const
{
    switch (failure) {
    case L10nKey::meditationCharacterUnavailable: return copy().characterUnavailableKey;
    case L10nKey::meditationAudioTooShort: return copy().audioTooShortKey;
    case L10nKey::meditationPlaybackFailed: return copy().playbackFailedKey;
    case L10nKey::chatResponseTimeout: return L10nKey::chatResponseTimeout;
    default: return copy().connectionErrorKey;
    }
}

QString MeditationViewState::statusText() const
{
    if (isBuffering())
        return text(copy().bufferingHintKey);
    if (isPlaying())
        return text(copy().playingHintKey);
    if (isPaused())
        return text(copy().pausedHintKey);
    if (isCompleted())
        return text(copy().completedHintKey);
    if (isFailed())
        return text(failureTextKey(m_store->phase().failureKey));
    return {};
}

QString MeditationViewState::bufferProgressText() const
{
    // Negative buffer lengths count as zero, and the count stops at 30. For example, 45.7 s shows
    // 30.
    const double whole = std::floor(std::max(m_store->bufferedDuration(), 0.0));
    const qint64 seconds = qint64(std::min(whole, 30.0));
    return L10n::format(copy().bufferProgressFormatKey, m_language, {seconds});
}

QString MeditationViewState::primaryButtonTitle() const
{
    switch (m_store->phaseKind()) {
    case PhaseKind::idle: return text(copy().startKey);
    case PhaseKind::buffering: return text(copy().preparingKey);
    case PhaseKind::failed: return text(copy().tryAgainKey);
    // Playable falls through to the checks below, which depend on the player's state.
    case PhaseKind::playable: break;
    }
    // When the store says the primary button begins a new request, it reads as start even during
    // playback.
    if (m_store->primaryBeginsNewRequest())
        return text(copy().startKey);
    if (isPlaying())
        return text(copy().pauseKey);
    if (isPaused())
        return text(copy().resumeKey);
    return text(copy().replayKey);
}

QString MeditationViewState::primarySystemImage() const
{
    return !m_store->primaryBeginsNewRequest() && isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

bool MeditationViewState::isPrimaryEnabled() const { return !isBuffering(); }

QString MeditationViewState::nextButtonTitle() const { return text(copy().nextKey); }

bool MeditationViewState::isNextEnabled() const
{
    // Signed out, Next is always enabled. Otherwise playback must have started on a playable
    // meditation.
    if (!m_isAuthenticated)
        return true;
    return m_store->phaseKind() == PhaseKind::playable && m_store->hasStartedPlayback();
}

void MeditationViewState::performPrimary()
{
    // Checking the enabled state again means a call from QML while the button is disabled does
    // nothing.
    if (m_onPrimaryAction && isPrimaryEnabled())
        m_onPrimaryAction(m_language);
}

void MeditationViewState::performNext()
{
    if (m_onNextAction && isNextEnabled())
        m_onNextAction(m_language);
}

void MeditationViewState::requestSignIn()
{
    if (m_onSignIn)
        m_onSignIn();
}

} // namespace quorril
