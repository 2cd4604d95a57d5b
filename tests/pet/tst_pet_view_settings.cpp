#include "PetViewFixture.h"

#include <QFile>
#include <QTest>

using namespace quorril;
using hushwend::test::PetViewFixture;

class TestPetViewSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizeAndLockAreStoredPerDevice()
    {
        PetViewFixture f;
        f.pet->setCharacterScale(0.84); // no device yet: in memory only
        QCOMPARE(f.pet->characterScale(), 0.84);
        QCOMPARE(f.hitTestState.characterScale(), 0.84);
        QVERIFY(!f.preferences.contains(QStringLiteral("quorril.characterScale.imei.")));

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
        f.pet->selectCharacter(QStringLiteral("corwinThale")); // already selected: not even a gate call
        QVERIFY(!f.parkedAction);
        f.pet->selectCharacter(QStringLiteral("nobody"));
        QVERIFY(!f.parkedAction);

        f.pet->selectCharacter(QStringLiteral("aldricVenn"));
        QVERIFY(f.parkedAction);
        QCOMPARE(f.pet->selectedCharacterRawValue(), QStringLiteral("corwinThale"));
        f.signedIn = true;
        f.parkedAction(); // sign-in succeeded
        QCOMPARE(f.pet->selectedCharacterRawValue(), QStringLiteral("aldricVenn"));
        QCOMPARE(f.selectedInfos, QList<PetCharacter>{PetCharacter::aldricVenn});
        QCOMPARE(f.actions->cardActionsModel().first().toMap().value("id").toString(), QStringLiteral("aldricVenn.talk"));
    }

    void languageChangesEveryText()
    {
        PetViewFixture f;
        const QString english = f.actions->cardPrompt();
        QCOMPARE(f.actions->interactionGlyphFontSize(), f.actions->characterGlyph().size() < 4 ? 7.5 : 6.1);
        f.pet->selectLanguage(QStringLiteral("chinese"));
        QVERIFY(f.pet->isChinese());
        QVERIFY(f.actions->cardPrompt() != english);
        QCOMPARE(f.actions->interactionGlyphFontSize(), 12.0);
    }

    void launchAtLoginWritesAndRemovesTheEntry()
    {
        PetViewFixture f;
        const QString entry = f.configHome.path() + QStringLiteral("/autostart/hushwend.desktop");
        QVERIFY(!f.pet->isLaunchAtLoginEnabled());
        f.pet->setLaunchAtLoginEnabled(true);
        QVERIFY(QFile::exists(entry));
        QVERIFY(f.pet->isLaunchAtLoginEnabled());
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
        QVERIFY(!f.pet->isLaunchAtLoginEnabled());
        QVERIFY(f.toast->hasToast());
        QCOMPARE(f.toast->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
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
