#pragma once

#include "MeditationThemeListModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class MeditationViewState;

// The theme sidebar: a sign-in prompt while signed out, the loading and
// failure states, else the random theme and the themes the search leaves.
class MeditationThemeSidebarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the meditation view state.")
    Q_PROPERTY(Content content READ content NOTIFY changed)
    Q_PROPERTY(bool showsSignInPrompt READ showsSignInPrompt NOTIFY changed)
    Q_PROPERTY(bool showsLoading READ showsLoading NOTIFY changed)
    Q_PROPERTY(bool showsFailure READ showsFailure NOTIFY changed)
    Q_PROPERTY(bool showsList READ showsList NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(bool showsClearButton READ showsClearButton NOTIFY changed)
    Q_PROPERTY(bool showsRandomRow READ showsRandomRow NOTIFY changed)
    Q_PROPERTY(bool isRandomSelected READ isRandomSelected NOTIFY changed)
    Q_PROPERTY(QString listMessage READ listMessage NOTIFY changed)
    Q_PROPERTY(bool areThemeButtonsEnabled READ areThemeButtonsEnabled NOTIFY changed)
    Q_PROPERTY(quorril::MeditationThemeListModel *themes READ themes CONSTANT)
public:
    enum class Content { signInPrompt, loading, failure, list };
    Q_ENUM(Content)

    explicit MeditationThemeSidebarState(MeditationViewState &view);

    Content content() const;
    bool showsSignInPrompt() const { return content() == Content::signInPrompt; }
    bool showsLoading() const { return content() == Content::loading; }
    bool showsFailure() const { return content() == Content::failure; }
    bool showsList() const { return content() == Content::list; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    // Whether the query has anything but white space.
    bool isSearching() const;
    bool showsClearButton() const { return !m_searchQuery.isEmpty(); }
    bool showsRandomRow() const { return !isSearching(); }
    bool isRandomSelected() const;
    // "No themes are available." or "No matching themes.", else empty.
    QString listMessage() const;
    bool areThemeButtonsEnabled() const;
    MeditationThemeListModel *themes() const { return m_themes; }

    // An empty id chooses the random theme.
    Q_INVOKABLE void selectTheme(const QString &guidanceID);
    Q_INVOKABLE void clearSearch() { setSearchQuery({}); }

Q_SIGNALS:
    void changed();

private:
    void refreshRows();

    MeditationViewState &m_view;
    QString m_searchQuery;
    MeditationThemeListModel *m_themes;
};

} // namespace quorril
