// Switching the character from the pet's menu, with the conversation as the
// program wires it, against the local service whose two character instances
// have histories of their own.
#include "AccountRoutes.h"
#include "ContentRoutes.h"
#include "SignedInAccount.h"
#include "app/ConversationWindowAdapter.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation_ui/ConversationWindowController.h"
#include "conversation_ui/FullConversationViewModel.h"
#include "foundation/Preferences.h"
#include "l10n/L10n.h"

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// These macros link the static QML modules into the test binary, so the conversation window's QML
// can load here.
Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using namespace hushwend::test;
namespace Account = hushwend::local::Account;
namespace Content = hushwend::local::Content;

namespace {

// Device identifiers as QStrings, to seed each character's history and to compare with the
// optional IMEIs the manager and store report.
const QString kCorwinDevice = QString::fromLatin1(Account::corwinThaleIMEI);
const QString kAldricDevice = QString::fromLatin1(Account::aldricVennIMEI);

// The expected English title; init stores English as the language.
QString conversationTitle(PetCharacter character)
{
    return L10n::text(character.plugin().copy().conversationTitleKey, AppLanguage::english);
}

} // namespace

class TestConversationCharacterSwitch : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Held through unique_ptr, so init builds a fresh set for each test and cleanup can destroy
    // them in order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<AuthenticationManager> m_manager;
    std::unique_ptr<ConversationWindowAdapter> m_conversation;

    ConversationStore &store() { return m_conversation->engine().store(); }
    ConversationWindowController &window() { return m_conversation->window(); }

    // What the pet's menu does once the choice passed the sign-in gate.
    void switchCharacterFromThePet(PetCharacter character)
    {
        // The character preference is written first, then the manager's current character is set
        // from that character's info.
        Preferences::standard().setString(QString::fromLatin1(PetCharacter::preferenceKey), character.rawValue());
        m_manager->setCurrentCharacterInfo(m_manager->characterInfo(character));
    }
    void waitForHistory()
    {
        // Done when no load is running and a device's history has been loaded, allowing up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!store().isLoadingHistory() && store().loadedHistoryDeviceIMEI(), 20000);
    }
    QStringList shownTexts()
    {
        QStringList texts;
        // Only history messages are compared, so any other messages in the store do not affect the
        // result.
        for (const ConversationMessage &message : store().messages())
            if (message.source == ConversationMessage::Source::history)
                texts.append(message.text);
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        // Points the runtime folder at the temporary home as well.
        qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    }
    void init()
    {
        // Fixed to English so that window titles match conversationTitle.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        // With no stored character, sign-in lands on Corwin, as the comparison below requires.
        Preferences::standard().remove(QString::fromLatin1(PetCharacter::preferenceKey));
        m_dir = std::make_unique<QTemporaryDir>();
        m_account = std::make_unique<SignedInAccount>(m_dir->path());
        QVERIFY(m_account->start());
        // Cleared first; then each device gets one question and answer of its own.
        Content::clearChatHistory(m_account->service);
        Content::appendChatHistory(m_account->service, kCorwinDevice, QStringLiteral("Corwin, a question"),
                                   QStringLiteral("Corwin's answer"), QStringLiteral("2024-03-01 09:00:00"));
        Content::appendChatHistory(m_account->service, kAldricDevice, QStringLiteral("Aldric, a question"),
                                   QStringLiteral("Aldric's answer"), QStringLiteral("2024-03-02 09:00:00"));
        m_manager = m_account->makeManager();
        m_account->signIn(*m_manager);
        QCOMPARE(m_manager->currentCharacterIMEI(), std::optional(kCorwinDevice));
        m_conversation = std::make_unique<ConversationWindowAdapter>(*m_manager);

        // Opening the conversation loads Corwin's history; each test then starts from that state.
        m_conversation->showConversation(std::nullopt);
        waitForHistory();
        QCOMPARE(shownTexts(), QStringList({QStringLiteral("Corwin, a question"), QStringLiteral("Corwin's answer")}));
    }
    void cleanup()
    {
        // Reset in reverse order of construction: the conversation uses the manager, which comes
        // from the account, whose data lives in m_dir.
        m_conversation.reset();
        m_manager.reset();
        m_account.reset();
        m_dir.reset();
    }

    // Both orders: the window closed during the switch and shown again, or
    // open throughout. Either way the list holds the new character's
    // history alone and the window names the new character at once.
    void switchShowsTheNewCharactersConversation_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("window closed") << false;
        QTest::newRow("window open") << true;
    }
    void switchShowsTheNewCharactersConversation()
    {
        QFETCH(bool, windowOpen);
        const PetCharacter aldric(PetCharacter::aldricVenn);
        // In the closed case the window is closed before the switch and shown again afterwards.
        if (!windowOpen)
            window().window()->close();

        switchCharacterFromThePet(aldric);
        // Read before any waiting, so the title and the view model's header must already name the
        // new character when the switch returns.
        const QString titleRightAfter = window().window()->title();
        const QString headerRightAfter = window().viewModel()->title();
        if (!windowOpen)
            m_conversation->showConversation(std::nullopt);
        waitForHistory();

        QCOMPARE(store().conversationCharacter(), aldric);
        QCOMPARE(store().loadedHistoryDeviceIMEI(), std::optional(kAldricDevice));
        QCOMPARE(shownTexts(), QStringList({QStringLiteral("Aldric, a question"), QStringLiteral("Aldric's answer")}));
        QCOMPARE(titleRightAfter, conversationTitle(aldric));
        QCOMPARE(headerRightAfter, conversationTitle(aldric));
        QCOMPARE(window().window()->title(), conversationTitle(aldric));

        // A later showing keeps the new character's history and asks for nothing else.
        m_conversation->showConversation(std::nullopt);
        // Checked immediately after showing: no new history load was started for the character
        // already loaded.
        QVERIFY(!store().isLoadingHistory());
        QCOMPARE(shownTexts(), QStringList({QStringLiteral("Aldric, a question"), QStringLiteral("Aldric's answer")}));
    }
};

QTEST_MAIN(TestConversationCharacterSwitch)
#include "tst_conversation_character_switch.moc"
