/*
 * Tests how the selected pet character is read from preferences, and the plug-in each character
 * supplies: its action lists, how performed actions are routed to context callbacks, its identity
 * and service values, and its icons. RecordingContext hands the plug-in a context whose callbacks
 * log their own names, so a test can see which callback, if any, an action reached. The
 * data-driven rows cover each character in allCases with its own prefixed ids, the other
 * character's ids, bare names and wrong capitalisation.
 */
#include "characters/PetCharacterPlugin.h"
#include "foundation/Icons.h"
#include "foundation/Preferences.h"

#include <QSet>
#include <QTest>

using namespace quorril;

// Registers the optional string type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A context whose callbacks record their names.
struct RecordingContext {
    // Names of the callbacks invoked, in call order.
    QStringList calls;
    PetPluginActionContext context()
    {
        // Each callback captures its own name and appends it to calls. The recorder must outlive
        // any use of the returned context because the lambdas capture this.
        auto record = [this](const char *name) { return [this, name] { calls << QString::fromLatin1(name); }; };
        PetPluginActionContext c;
        c.openConversation = record("openConversation");
        c.openMeditation = record("openMeditation");
        c.openDailyFortune = record("openDailyFortune");
        c.openMusicPlayer = record("openMusicPlayer");
        c.openDailyAlmanacReminder = record("openDailyAlmanacReminder");
        c.openAppUpdate = record("openAppUpdate");
        c.presentInteractionCard = record("presentInteractionCard");
        // showMessage ignores its arguments and is logged under one name.
        c.showMessage = [this](const QString &, L10nKey) { calls << QStringLiteral("showMessage"); };
        return c;
    }
};

// Only the id varies; the label key and symbol are fixed. Routing in perform is therefore tested
// on the id alone.
PetPluginAction actionWithId(const QString &id)
{
    return PetPluginAction {id, L10nKey::talk, QStringLiteral("bubble.left.fill")};
}

QStringList ids(const QList<PetPluginAction> &actions)
{
    QStringList result;
    for (const auto &action : actions)
        result << action.id;
    return result;
}

// Every identifier a plug-in hands out, in one list.
QStringList allIdentifiers(const PetCharacterPlugin &plugin)
{
    // Joins hover, card, quick action, guidance step and starter ids, so prefix and uniqueness can
    // be checked together.
    QStringList result = ids(plugin.hoverActions()) + ids(plugin.cardActions());
    for (const auto &quick : plugin.conversationQuickActions())
        result << quick.id;
    // conversationGuidance is dereferenced directly, so each plug-in is expected to return
    // guidance here.
    for (const auto &step : plugin.conversationGuidance()->steps)
        result << step.id;
    for (const auto &starter : plugin.conversationStarters())
        result << starter.id;
    return result;
}
} // namespace

class TestCharacters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selectedIsReadLeniently_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<int>("expected");
        // With nothing stored, selection falls back to corwinThale.
        QTest::newRow("nothing stored") << std::optional<QString>() << int(PetCharacter::corwinThale);
        QTest::newRow("aldricVenn") << std::optional<QString>("aldricVenn") << int(PetCharacter::aldricVenn);
        // The stored name must match exactly. Different capitalisation or a trailing blank falls
        // back to the default rather than being normalised.
        QTest::newRow("other capitalisation") << std::optional<QString>("AldricVenn") << int(PetCharacter::corwinThale);
        QTest::newRow("trailing blank") << std::optional<QString>("aldricVenn ") << int(PetCharacter::corwinThale);
        QTest::newRow("corwinThale") << std::optional<QString>("corwinThale") << int(PetCharacter::corwinThale);
        QTest::newRow("empty") << std::optional<QString>("") << int(PetCharacter::corwinThale);
    }

    void selectedIsReadLeniently()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(int, expected);
        Preferences preferences {QString()};
        if (stored)
            preferences.setString("quorril.selectedCharacter", *stored);
        QCOMPARE(int(PetCharacter::selected(preferences)), expected);
    }

    void perform_data()
    {
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("actionId");
        QTest::addColumn<QString>("callback");

        // Maps each action name suffix to the callback it must reach.
        const std::pair<const char *, const char *> table[] = {
            {"hoverTalk", "openConversation"},
            {"more", "presentInteractionCard"},
            {"talk", "openConversation"},
            {"meditate", "openMeditation"},
            {"healingMusic", "openMusicPlayer"},
            {"reminder", "openDailyAlmanacReminder"},
            {"update", "openAppUpdate"},
        };
        for (const PetCharacter character : PetCharacter::allCases) {
            const QString own = character.rawValue();
            // Ids from the other character's prefix must reach no callback.
            const QString other = character == PetCharacter::aldricVenn ? "corwinThale" : "aldricVenn";
            for (const auto &[name, callback] : table) {
                QTest::addRow("%s %s", qPrintable(own), name) << int(character) << own + "." + name << callback;
                QTest::addRow("%s ignores %s.%s", qPrintable(own), qPrintable(other), name)
                    << int(character) << other + "." + name << QString();
            }
            // An id without a character prefix reaches no callback.
            QTest::addRow("%s bare name", qPrintable(own)) << int(character) << "talk" << QString();
            // Quick action ids are not handled by perform and reach no callback.
            QTest::addRow("%s quick action", qPrintable(own))
                << int(character) << own + ".quickAction.dailyFortune" << QString();
            // An upper-cased prefix is not matched, so routing is case-sensitive.
            QTest::addRow("%s other case", qPrintable(own)) << int(character) << own.toUpper() + ".talk" << QString();
        }
    }

    void perform()
    {
        QFETCH(int, character);
        QFETCH(QString, actionId);
        QFETCH(QString, callback);
        RecordingContext recorder;
        PetCharacter(PetCharacter::Value(character)).plugin().perform(actionWithId(actionId), recorder.context());
        // An empty callback column means no call at all; otherwise exactly that one callback.
        QCOMPARE(recorder.calls, callback.isEmpty() ? QStringList() : QStringList {callback});
    }

    void performWithoutCallbacksDoesNothing()
    {
        // Passes a default-built context with no callbacks set. The test passes if perform returns
        // without invoking any of them.
        PetCharacter(PetCharacter::aldricVenn).plugin().perform(actionWithId("aldricVenn.talk"), {});
    }

    void actionLists()
    {
        for (const PetCharacter character : PetCharacter::allCases) {
            const PetCharacterPlugin &plugin = character.plugin();
            QCOMPARE(plugin.character(), character);
            const QString p = character.rawValue() + ".";
            // The order of the listed actions is checked as well as their ids.
            QCOMPARE(ids(plugin.hoverActions()), QStringList({p + "hoverTalk", p + "update", p + "more"}));
            QCOMPARE(ids(plugin.cardActions()),
                QStringList({p + "talk", p + "meditate", p + "healingMusic", p + "reminder"}));
            for (const auto &action : plugin.hoverActions() + plugin.cardActions()) {
                QVERIFY(!action.requiresAuthentication && !action.requiresIdleConversation);
                const bool isUpdate = action.id == p + "update";
                // Only the update action is gated on an app update being available.
                QCOMPARE(action.availability == PetPluginAction::Availability::appUpdateAvailable, isUpdate);
                // Performing a listed action always reaches one callback.
                RecordingContext recorder;
                plugin.perform(action, recorder.context());
                QCOMPARE(recorder.calls.size(), 1);
            }
            QCOMPARE(plugin.meditationRequestCommandKey(), L10nKey::cultivationRequestCommand);
            QCOMPARE(plugin.meditationThemedRequestCommandFormatKey(), L10nKey::cultivationThemeRequestCommandFormat);
            QCOMPARE(plugin.dailyAlmanacReminderPromptKey(), L10nKey::dailyAlmanacPrompt);
            // Each plug-in has exactly 10 starters and 4 guidance steps.
            QCOMPARE(plugin.conversationStarters().size(), 10);
            QCOMPARE(plugin.conversationGuidance()->steps.size(), 4);
        }
    }

    void identifiersArePrefixedAndDistinct()
    {
        QSet<QString> seen;
        for (const PetCharacter character : PetCharacter::allCases) {
            const QStringList identifiers = allIdentifiers(character.plugin());
            for (const QString &id : identifiers) {
                // Every id starts with its own character's raw value and a dot.
                QVERIFY2(id.startsWith(character.rawValue() + "."), qPrintable(id));
                // The set is shared across characters, so an id may not repeat even between
                // plug-ins.
                QVERIFY2(!seen.contains(id), qPrintable(id));
                seen.insert(id);
            }
        }
    }

    void identityAndService_data()
    {
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<int>("requestType");
        QTest::addColumn<QString>("roleName");
        QTest::addColumn<QString>("idleArtwork");
        QTest::addColumn<QString>("closedEyesArtwork");
        QTest::newRow("aldricVenn") << int(PetCharacter::aldricVenn) << "KXRVO104" << 6 << "aldric_venn"
                                    << "aldric-venn-idle"
                                    << "aldric-venn-eyes-closed";
        QTest::newRow("corwinThale") << int(PetCharacter::corwinThale) << "KXRVO108" << 7 << "zavuri_priest"
                                     << "corwin-thale-idle"
                                     << "corwin-thale-eyes-closed";
    }

    void identityAndService()
    {
        QFETCH(int, character);
        const PetCharacterPlugin &plugin = PetCharacter(PetCharacter::Value(character)).plugin();
        // QTEST compares against the column with the given name in the current data row.
        QTEST(plugin.conversationSerialNumber(), "serialNumber");
        QTEST(plugin.voiceChatRequestType(), "requestType");
        QTEST(plugin.voiceChatRoleName(), "roleName");
        QTEST(plugin.skin().idleResourceName, "idleArtwork");
        QTEST(plugin.skin().closedEyeProfile.resourceName, "closedEyesArtwork");
    }

    void quickActionBehaviours()
    {
        using Kind = PetConversationQuickActionBehavior::Kind;
        for (const PetCharacter character : PetCharacter::allCases) {
            for (const auto &quick : character.plugin().conversationQuickActions())
                QCOMPARE(quick.behavior.promptKey.has_value(), quick.behavior.kind == Kind::sendPrompt);
        }
        const auto &corwin = PetCharacter(PetCharacter::corwinThale).plugin().conversationQuickActions();
        // Checks corwinThale's quick actions at positions 1 and 3, so the order of that list
        // matters.
        QCOMPARE(corwin.at(1).behavior.kind, Kind::openFortuneTelling);
        QCOMPARE(corwin.at(3).behavior.promptKey, std::optional(L10nKey::corwinConversationSkillTaoismPrompt));
    }

    void everySymbolHasAnIcon()
    {
        for (const PetCharacter character : PetCharacter::allCases) {
            const PetCharacterPlugin &plugin = character.plugin();
            for (const auto &action : plugin.hoverActions() + plugin.cardActions())
                QVERIFY2(Icons::isKnown(action.systemImage), qPrintable(action.systemImage));
            for (const auto &quick : plugin.conversationQuickActions())
                QVERIFY2(Icons::isKnown(quick.systemImage), qPrintable(quick.systemImage));
        }
    }
};

QTEST_GUILESS_MAIN(TestCharacters)
#include "tst_characters.moc"
