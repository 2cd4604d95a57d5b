/*
 * Pins the timing and clearing rules of the pet's toast and its wording when preference writes
 * fail. All time passes on the fixture clock, so expiries happen at exact milliseconds rather than
 * on wall time.
 */
#include "PetViewFixture.h"
#include "l10n/L10n.h"

#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::PetViewFixture;
namespace Names = NotificationNames;

class TestPetToastState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toastRestartsAndCardClearsIt()
    {
        PetViewFixture f;
        f.toast->show(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("one")});
        f.clock.advance(2s);
        // Showing again restarts the expiry. "two" is still up 3599 ms after it was shown and gone
        // at 3600 ms, so a toast lasts 3.6 s from its latest show, not from the first.
        f.toast->show(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("two")});
        f.clock.advance(3599ms);
        QCOMPARE(f.toast->message(), QStringLiteral("two"));
        f.clock.advance(1ms);
        QVERIFY(!f.toast->hasToast());

        f.toast->show(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("three")});
        // Presenting the interaction card removes any toast at once.
        f.actions->presentInteractionCard();
        QVERIFY(!f.toast->hasToast());
        f.actions->closeInteractionCard();
        f.clock.advance(3s);
        // "four" is shown 3 s after "three". It is checked 1 s later, which is inside its own 3.6
        // s but past the 3.6 s mark of "three".
        f.toast->show(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("four")});
        f.clock.advance(1s); // the cancelled expiry of "three" would fire here
        QCOMPARE(f.toast->message(), QStringLiteral("four"));
        QVERIFY(!f.actions->isInteractionCardVisible());
    }

    // Settings that cannot be saved are said once for each run of failed writes, in the user's language.
    void preferencesThatCannotBeSaved()
    {
        PetViewFixture f;
        // The language is stored before the failure signal, so the toast text must come from the
        // Chinese table.
        f.preferences.setString(QStringLiteral("quorril.language"), QStringLiteral("chinese"));
        Q_EMIT f.preferences.writesStartedFailing();
        QCOMPARE(f.toast->message(), L10n::text(L10nKey::preferencesSaveFailed, AppLanguage::chinese));
        QCOMPARE(f.toast->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
    }
};

QTEST_MAIN(TestPetToastState)
#include "tst_pet_toast_state.moc"
