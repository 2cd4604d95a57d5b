/*
 * Tests the pet's settings and context menu against PetViewFixture. Scale and lock are stored per
 * device IMEI. Switching characters passes through the fixture's sign-in gate. Language changes
 * card texts. Launch at login writes and removes an autostart entry and reports failure with a
 * toast. Menus from PetContextMenu::build reflect sign-in, tray entries and the current autostart
 * state each time they are built. The two helpers read menus back as text and find entries by
 * text.
 */
#include "PetViewFixture.h"
#include "pet/PetContextMenu.h"

#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <memory>

using namespace quorril;
using hushwend::test::PetViewFixture;

namespace {
// The menu's entries as texts, "-" for a separator, "~" before a disabled entry.
QStringList entries(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : (action->isEnabled() ? "" : "~") + action->text());
    return texts;
}

// This returns the first top-level action whose text matches exactly, or nullptr when none does.
// Callers use the result directly, so the entry must exist.
QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}
} // namespace

class TestPetViewSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizeAndLockAreStoredPerDevice()
    {
        PetViewFixture f;
        // With no device chosen, the scale lives only in the view model and hit-test state. The
        // key with an empty IMEI is checked to stay unwritten.
        f.pet->setCharacterScale(0.84); // no device yet: in memory only
        QCOMPARE(f.pet->characterScale(), 0.84);
        QCOMPARE(f.hitTestState.characterScale(), 0.84);
        QVERIFY(!f.preferences.contains(QStringLiteral("quorril.characterScale.imei.")));

        // The IMEI is trimmed: " 860001 " produces keys ending in "860001".
        f.appearance.selectDeviceIMEI(QStringLiteral(" 860001 "));
        f.pet->setCharacterScale(1.14);
        f.pet->setPositionLocked(true);
        QCOMPARE(f.preferences.number(QStringLiteral("quorril.characterScale.imei.860001")), 1.14);
        QCOMPARE(f.preferences.boolean(QStringLiteral("quorril.positionLocked.imei.860001")), true);
        QVERIFY(f.hitTestState.isPositionLocked());
        QVERIFY(f.pet->isPositionLocked());
    }

    void characterSwitchGoesThroughTheSignInGate()
    {
        PetViewFixture f;
        f.signedIn = false;
        // An unknown name is also dropped before any gate call, as the next check shows.
        f.pet->selectCharacter(QStringLiteral("corwinThale")); // already selected: not even a gate call
        QVERIFY(!f.parkedAction);
        f.pet->selectCharacter(QStringLiteral("nobody"));
        QVERIFY(!f.parkedAction);

        // When signed out, the gate parks the switch and the selection stays corwinThale until the
        // parked action runs.
        f.pet->selectCharacter(QStringLiteral("aldricVenn"));
        QVERIFY(f.parkedAction);
        QCOMPARE(f.pet->selectedCharacterRawValue(), QStringLiteral("corwinThale"));
        f.signedIn = true;
        f.parkedAction(); // sign-in succeeded
        QCOMPARE(f.pet->selectedCharacterRawValue(), QStringLiteral("aldricVenn"));
        // The switch reports the new character exactly once.
        QCOMPARE(f.selectedInfos, QList<PetCharacter>{PetCharacter::aldricVenn});
        QCOMPARE(f.actions->cardActionsModel().first().value<PetActionButton>().id, QStringLiteral("aldricVenn.talk"));
    }

    void languageChangesEveryText()
    {
        PetViewFixture f;
        const QString english = f.actions->cardPrompt();
        // In English, the glyph size depends on the glyph's length: 7.5 for under 4 characters,
        // otherwise 6.1. Chinese uses 12.
        QCOMPARE(f.actions->interactionGlyphFontSize(), f.actions->characterGlyph().size() < 4 ? 7.5 : 6.1);
        f.pet->selectLanguage(QStringLiteral("chinese"));
        QVERIFY(f.pet->isChinese());
        QVERIFY(f.actions->cardPrompt() != english);
        QCOMPARE(f.actions->interactionGlyphFontSize(), 12.0);
    }

    void launchAtLoginWritesAndRemovesTheEntry()
    {
        PetViewFixture f;
        // The entry lives under the fixture's config home, in autostart/hushwend.desktop.
        const QString entry = f.configHome.path() + QStringLiteral("/autostart/hushwend.desktop");
        QVERIFY(!f.pet->isLaunchAtLoginEnabled());
        f.pet->setLaunchAtLoginEnabled(true);
        QVERIFY(QFile::exists(entry));
        QVERIFY(f.pet->isLaunchAtLoginEnabled());
        // A successful write shows no toast. Only failure does, as the next slot shows.
        QVERIFY(!f.toast->hasToast());
        f.pet->setLaunchAtLoginEnabled(false);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!f.pet->isLaunchAtLoginEnabled());
    }

    void launchAtLoginFailureShowsTheRealStateAndAToast()
    {
        PetViewFixture f;
        // A file where the autostart folder should be makes writing fail.
        QFile blocker(f.configHome.path() + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.pet->setLaunchAtLoginEnabled(true);
        // The getter reads back the real state, so it stays false even though true was requested.
        QVERIFY(!f.pet->isLaunchAtLoginEnabled());
        QVERIFY(f.toast->hasToast());
        QCOMPARE(f.toast->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
    }

    void menuEntriesFollowSignInAndTheTray()
    {
        PetViewFixture f;
        f.signedIn = false;
        std::unique_ptr<QMenu> menu(PetContextMenu::build(*f.pet));
        // When signed out with no tray entries set, the menu has neither Sign Out nor the corner
        // and version lines.
        QCOMPARE(entries(*menu), (QStringList{"Size", "Lock Position", "Switch Character", "Language",
                                              "Launch at Login", "-", "Quit"}));

        // No tray: the tray's corner entry and version line come in.
        int cornerMoves = 0;
        // The first field, false, is the corner-move permission. It makes "Return to Bottom Right"
        // disabled, shown here with a leading "~". The lambda counts moves.
        f.trayEntries = PetViewEnvironment::TrayEntries{false, [&] { ++cornerMoves; }, QStringLiteral("1.2.3")};
        f.signedIn = true;
        menu.reset(PetContextMenu::build(*f.pet));
        QCOMPARE(entries(*menu), (QStringList{"Size", "Lock Position", "Switch Character", "Language",
                                              "Launch at Login", "-", "~Return to Bottom Right", "-", "Sign Out",
                                              "-", "~Hushwend · 1.2.3", "Quit"}));
        // Each menu captures state when it is built, so the menu is rebuilt to pick up the enabled
        // corner entry.
        f.trayEntries->canReturnToCorner = true;
        menu.reset(PetContextMenu::build(*f.pet));
        entry(*menu, "Return to Bottom Right")->trigger();
        QCOMPARE(cornerMoves, 1);
        // Quit goes to the fixture's quit hook, counted in quitCalls.
        entry(*menu, "Quit")->trigger();
        QCOMPARE(f.quitCalls, 1);
    }

    // Choices of one value show radio marks (an exclusive group), switches check marks.
    void exclusiveChoicesAndSwitchesAreMarkedApart()
    {
        PetViewFixture f;
        std::unique_ptr<QMenu> menu(PetContextMenu::build(*f.pet));
        // Each picker's submenu must hold only checkable actions in one exclusive group, with
        // exactly one checked.
        for (const char *picker : {"Size", "Switch Character", "Language"}) {
            const QMenu *choices = entry(*menu, picker)->menu();
            int checked = 0;
            for (const QAction *choice : choices->actions()) {
                QVERIFY2(choice->isCheckable() && choice->actionGroup() && choice->actionGroup()->isExclusive(), picker);
                checked += choice->isChecked() ? 1 : 0;
            }
            QVERIFY2(checked == 1, picker);
        }
        // The switches are checkable but belong to no group, so each toggles on its own.
        for (const char *toggle : {"Lock Position", "Launch at Login"}) {
            const QAction *action = entry(*menu, toggle);
            QVERIFY2(action->isCheckable() && !action->actionGroup(), toggle);
        }
    }

    // The autostart entry may come and go outside the program: each opening reads it again.
    void launchAtLoginIsReadAgainWhenTheMenuOpens()
    {
        PetViewFixture f;
        QVERIFY(!f.pet->isLaunchAtLoginEnabled());
        // The entry is registered behind the view model's back, standing in for a change made
        // outside the program.
        QVERIFY(f.launchAtLogin->registerApp(nullptr));
        std::unique_ptr<QMenu> menu(PetContextMenu::build(*f.pet));
        QVERIFY(entry(*menu, "Launch at Login")->isChecked());
        QVERIFY(f.pet->isLaunchAtLoginEnabled());
        QVERIFY(f.launchAtLogin->unregisterApp(nullptr));
        // The rebuild after unregistering must read the entry again and show the switch unchecked.
        menu.reset(PetContextMenu::build(*f.pet));
        QVERIFY(!entry(*menu, "Launch at Login")->isChecked());
    }

    void signOutEntryCallsTheAccount()
    {
        PetViewFixture f;
        f.pet->signOut();
        QCOMPARE(f.signOutCalls, 1);
    }
};

QTEST_MAIN(TestPetViewSettings)
#include "tst_pet_view_settings.moc"
