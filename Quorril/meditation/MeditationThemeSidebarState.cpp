/*
 * Drives the theme sidebar from the view state. Each view change or query change rebuilds the
 * filtered rows into the list model and then emits changed. The remaining properties are read live
 * from the view and its store. A selection goes straight back to the store.
 */
#include "MeditationThemeSidebarState.h"

#include "MeditationStore.h"
#include "MeditationThemeDurationFormatter.h"
#include "MeditationThemeMatcher.h"
#include "MeditationViewState.h"
#include "l10n/L10n.h"

namespace quorril {

MeditationThemeSidebarState::MeditationThemeSidebarState(MeditationViewState &view)
    : QObject(&view)
    , m_view(view)
    , m_themes(new MeditationThemeListModel(this))
{
    // Rows are refreshed before changed is emitted, so QML reading listMessage or the model sees
    // the new rows.
    connect(&view, &MeditationViewState::changed, this, [this] {
        refreshRows();
        Q_EMIT changed();
    });
    refreshRows();
}

// Sign-in is checked first, so loading and failure stay hidden while signed out. A failure shows
// only once loading has ended.
MeditationThemeSidebarState::Content MeditationThemeSidebarState::content() const
{
    if (!m_view.isAuthenticated())
        return Content::signInPrompt;
    if (m_view.store().isLoadingGuidances())
        return Content::loading;
    if (m_view.store().guidanceFailureKey())
        return Content::failure;
    return Content::list;
}

void MeditationThemeSidebarState::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    refreshRows();
    Q_EMIT changed();
}

bool MeditationThemeSidebarState::isSearching() const { return !m_searchQuery.trimmed().isEmpty(); }

bool MeditationThemeSidebarState::isRandomSelected() const { return !m_view.store().selectedGuidanceID(); }

QString MeditationThemeSidebarState::listMessage() const
{
    // An empty theme list takes precedence over a search that leaves no rows.
    if (m_view.store().guidances().isEmpty())
        return L10n::text(L10nKey::meditationThemesEmpty, m_view.language());
    if (m_themes->rows().isEmpty())
        return L10n::text(L10nKey::meditationThemesNoResults, m_view.language());
    return {};
}

bool MeditationThemeSidebarState::areThemeButtonsEnabled() const
{
    return m_view.store().phaseKind() != MeditationStore::PhaseKind::buffering;
}

void MeditationThemeSidebarState::selectTheme(const QString &guidanceID)
{
    const MeditationStore &store = m_view.store();
    std::optional<MeditationGuidance> chosen;
    // No break: with duplicate ids, the last matching guidance is chosen.
    for (const MeditationGuidance &guidance : store.guidances()) {
        if (guidance.id == guidanceID)
            chosen = guidance;
    }
    // An unknown non-empty id leaves the selection as it is. An empty id passes no guidance, which
    // selects the random theme.
    if (!guidanceID.isEmpty() && !chosen)
        return;
    m_view.store().selectGuidance(chosen);
}

void MeditationThemeSidebarState::refreshRows()
{
    const MeditationStore &store = m_view.store();
    const bool searching = isSearching();
    QList<MeditationThemeListModel::Row> rows;
    for (const MeditationGuidance &guidance : store.guidances()) {
        if (searching && !MeditationThemeMatcher::matches(guidance.name, m_searchQuery))
            continue;
        // Themes without a length get an empty label, and their help text is then the name alone
        // instead of name, two spaces and label.
        const QString label = MeditationThemeDurationFormatter::label(guidance.duration, m_view.language()).value_or(QString());
        rows.append({guidance.id, guidance.name, label,
                     label.isEmpty() ? guidance.name : guidance.name + QStringLiteral("  ") + label,
                     store.selectedGuidanceID() == guidance.id});
    }
    // setRows keeps delegates when only labels or selection changed, for example after a language
    // switch.
    m_themes->setRows(rows);
}

} // namespace quorril
