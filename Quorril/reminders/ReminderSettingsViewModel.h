/*
 * Declares the QML-facing model of the reminder window, which owns the current tab's editor and
 * exposes the header texts in the displayed language.
 */
#pragma once

#include "DailyAlmanacReminderViewModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The reminder window's content: a header for the character, two tabs, and
// the editor of the selected tab. Switching tabs starts that tab's editor
// afresh.
class ReminderSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the reminder window.")
    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(quorril::DailyAlmanacReminderViewModel *editor READ editor NOTIFY selectedTabChanged)
    Q_PROPERTY(QString glyphText READ glyphText NOTIFY languageChanged)
    Q_PROPERTY(QString titleText READ titleText NOTIFY languageChanged)
    Q_PROPERTY(bool chinese READ isChinese NOTIFY languageChanged)
public:
    // Both stores are held by QPointer; a deleted store leaves its tab without a new editor.
    ReminderSettingsViewModel(DailyAlmanacReminderStore &fortuneStore, DailyAlmanacReminderStore &almanacStore,
                              PetCharacter character,
                              DailyAlmanacReminderViewModel::ProfileCollector collectFortuneProfile,
                              DailyAlmanacReminderViewModel::Environment environment, QObject *parent = nullptr);

    // The tab name is derived from one flag, so only these two names come out.
    QString selectedTab() const { return m_fortuneTab ? QStringLiteral("dailyFortune") : QStringLiteral("dailyAlmanac"); }
    DailyAlmanacReminderViewModel *editor() const { return m_editor; }
    QString glyphText() const;
    QString titleText() const;
    bool isChinese() const;

    Q_INVOKABLE void selectTab(const QString &tab);

Q_SIGNALS:
    void selectedTabChanged();
    // Fires when the language preference changes; the glyph, title and chinese properties are then
    // read again.
    void languageChanged();

private:
    void makeEditor();

    QPointer<DailyAlmanacReminderStore> m_fortuneStore;
    QPointer<DailyAlmanacReminderStore> m_almanacStore;
    PetCharacter m_character;
    // Passed only to the fortune tab's editor.
    DailyAlmanacReminderViewModel::ProfileCollector m_collectFortuneProfile;
    DailyAlmanacReminderViewModel::Environment m_environment;
    // True at construction, so the fortune tab is shown first.
    bool m_fortuneTab = true;
    // Child of this object; replaced by makeEditor.
    QPointer<DailyAlmanacReminderViewModel> m_editor;
};

} // namespace quorril
