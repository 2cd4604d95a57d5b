/*
 * Checks the localisation layer: how the starting language comes from the stored
 * "quorril.language" setting and the system's preferred list, how keys map to and from their case
 * names, how lookup falls back, and how format fills %@ and %d placeholders. Several tests treat
 * every integer from 0 below l10nKeyCount as a key. They pass only while the five area lists in
 * l10ntexts together hold each such key exactly once, with both texts.
 */
#include "l10n/L10n.h"
#include "l10n/L10nTexts.h"
#include "foundation/Preferences.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quorril;

// Lets a QTest data column hold std::optional<QString>; in initialLanguage_data an empty optional
// means nothing is stored.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Lists the %@ and %d markers of a text in the order they appear. For example, "Track %d of %d"
// gives ["%d", "%d"]. A % followed by any other character is not counted.
QStringList placeholders(const QString &text)
{
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression pattern(QStringLiteral("%[@d]"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}
} // namespace

class TestL10n : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the stored setting or none, the system's preferred languages, and whether
    // Chinese is expected.
    void initialLanguage_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("chinese");

        const std::optional<QString> none;
        // A valid stored value beats the system's choice in either direction, so these two rows
        // pair each stored language with the other system language.
        QTest::newRow("stored english wins") << std::optional<QString>("english") << QStringList {"zh-Hans"} << false;
        QTest::newRow("stored chinese wins") << std::optional<QString>("chinese") << QStringList {"en-US"} << true;
        // Only the exact lowercase raw value is valid, so "Chinese" is ignored. The system then
        // decides: "en-US" gives English here, and "zh-CN" gives Chinese in the next row.
        QTest::newRow("capitalised value is not valid")
            << std::optional<QString>("Chinese") << QStringList {"en-US"} << false;
        QTest::newRow("invalid value falls to system")
            << std::optional<QString>("Chinese") << QStringList {"zh-CN"} << true;
        // The system's first tag counts as Chinese when its first subtag is "zh" in any case, with
        // "-" or "_" separators.
        QTest::newRow("underscores") << none << QStringList {"zh_Hant_TW"} << true;
        QTest::newRow("zh-Hans-CN") << none << QStringList {"zh-Hans-CN"} << true;
        QTest::newRow("upper case ZH") << none << QStringList {"ZH"} << true;
        // "zhx" shows that the whole first subtag must be "zh", not merely start with it.
        QTest::newRow("zhx is not chinese") << none << QStringList {"zhx"} << false;
        // Only the first preferred entry is read, so a later "zh-Hans" does not matter.
        QTest::newRow("only the first entry counts") << none << QStringList {"en-US", "zh-Hans"} << false;
        // An empty preferred list with nothing stored falls to English.
        QTest::newRow("no preferred language") << none << QStringList {} << false;
    }

    void initialLanguage()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, preferred);
        QFETCH(bool, chinese);

        Preferences preferences {QString()};
        if (stored)
            preferences.setString("quorril.language", *stored);
        // initial reads the setting first, then the preferred list.
        const AppLanguage language = AppLanguage::initial(preferences, preferred);
        QCOMPARE(language == AppLanguage::chinese, chinese);
        // Reading never writes the setting.
        QCOMPARE(preferences.contains("quorril.language"), stored.has_value());
    }

    // Raw values match exactly: case counts, no spaces are trimmed, and an empty name gives no
    // key.
    void rawValues()
    {
        QCOMPARE(AppLanguage(AppLanguage::chinese).rawValue(), QString("chinese"));
        QVERIFY(!AppLanguage::fromRawValue("English"));
        QCOMPARE(rawValue(L10nKey::returnToCorner), QString("returnToCorner"));
        QCOMPARE(rawValue(L10nKey::reminder), QString("reminder"));
        QCOMPARE(l10nKeyFromRawValue(u"returnToCorner"), std::optional(L10nKey::returnToCorner));
        QVERIFY(!l10nKeyFromRawValue(u"ReturnToCorner"));
        QVERIFY(!l10nKeyFromRawValue(u" returnToCorner"));
        QVERIFY(!l10nKeyFromRawValue(u""));
    }

    // The build reads the names from the enum; the keys on either side of each
    // area's comment show that no name is shifted, dropped or made up there.
    void keyNamesAreTheCaseNames_data()
    {
        QTest::addColumn<L10nKey>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("last of the app area") << L10nKey::appUpdateInstallFailed << "appUpdateInstallFailed";
        QTest::newRow("first of the conversation area") << L10nKey::historySignInPrompt << "historySignInPrompt";
        QTest::newRow("last of the conversation area") << L10nKey::responseDefault << "responseDefault";
        QTest::newRow("first of the guidance area") << L10nKey::conversationStartersTitle << "conversationStartersTitle";
        QTest::newRow("last of the guidance area") << L10nKey::corwinStarterDaoManagement << "corwinStarterDaoManagement";
        QTest::newRow("first of the meditation area") << L10nKey::meditateReply << "meditateReply";
        QTest::newRow("last of the meditation area")
            << L10nKey::musicPlayerAllSutraCategories << "musicPlayerAllSutraCategories";
        QTest::newRow("first of the fortune area") << L10nKey::dailyFortuneTitle << "dailyFortuneTitle";
    }
    // Each row is checked both ways, name from key and key from name, so a shifted name fails on
    // one side or the other.
    void keyNamesAreTheCaseNames()
    {
        QFETCH(L10nKey, key);
        QFETCH(QString, name);
        QCOMPARE(rawValue(key), name);
        QCOMPARE(l10nKeyFromRawValue(name), std::optional(key));
    }

    // lookup takes its tables as arguments, so small tables can trace each branch. Chinese looks
    // in the Chinese table, then the English one, then uses the key's raw name. English never
    // reads the Chinese table. So signOut in Chinese gives "Sign Out", and language, found in
    // neither table, gives "language".
    void lookupFallsBackToEnglishThenRawValue()
    {
        const L10nTable english {{L10nKey::quit, "Quit"}, {L10nKey::signOut, "Sign Out"}};
        const L10nTable chinese {{L10nKey::quit, "退出"}, {L10nKey::returnToCorner, "回到右下角"}};

        QCOMPARE(L10n::lookup(L10nKey::quit, AppLanguage::chinese, english, chinese), QString("退出"));
        QCOMPARE(L10n::lookup(L10nKey::signOut, AppLanguage::chinese, english, chinese), QString("Sign Out"));
        // English never consults the Chinese table.
        QCOMPARE(
            L10n::lookup(L10nKey::returnToCorner, AppLanguage::english, english, chinese), QString("returnToCorner"));
        QCOMPARE(L10n::lookup(L10nKey::language, AppLanguage::chinese, english, chinese), QString("language"));
    }

    // Counts entries across the five area lists and fails, naming the key, on any key seen twice.
    // The test dereferences each entry's English and Chinese pointers, so both must point at texts
    // whose first character is not zero.
    void everyKeyHasOneTextInEachLanguage()
    {
        QSet<L10nKey> seen;
        qsizetype entries = 0;
        for (const auto area : {l10ntexts::app(), l10ntexts::conversation(), l10ntexts::guidance(),
                 l10ntexts::meditationMusic(), l10ntexts::fortuneReminders()}) {
            for (const L10nText &entry : area) {
                ++entries;
                QVERIFY2(!seen.contains(entry.key), qPrintable(rawValue(entry.key)));
                seen.insert(entry.key);
                QVERIFY(*entry.english && *entry.chinese);
            }
        }
        // With no key seen twice, a total equal to l10nKeyCount means each key has exactly one
        // entry. The two built tables must have the same size.
        QCOMPARE(entries, qsizetype(l10nKeyCount));
        QCOMPARE(L10n::table(AppLanguage::english).size(), qsizetype(l10nKeyCount));
        QCOMPARE(L10n::table(AppLanguage::chinese).size(), qsizetype(l10nKeyCount));
        // Every key's name must also parse back to the same key.
        for (int i = 0; i < int(l10nKeyCount); ++i) {
            const auto key = L10nKey(i);
            QCOMPARE(l10nKeyFromRawValue(rawValue(key)), std::optional(key));
        }
    }

    // The program runs on Linux: no text may speak of another system's machine.
    void noTextNamesAnotherSystem()
    {
        // Matches "Mac" as a whole word, "macOS", or "Mac" followed by optional whitespace and 上,
        // which covers the Chinese phrasing.
        const QRegularExpression other(QStringLiteral("\\bMac\\b|macOS|Mac\\s*上"));
        for (int i = 0; i < int(l10nKeyCount); ++i) {
            const auto key = L10nKey(i);
            for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese})
                QVERIFY2(!L10n::text(key, language).contains(other), qPrintable(rawValue(key)));
        }
        // Pins one rewritten text in both languages, so its wording cannot drift back.
        QCOMPARE(L10n::text(L10nKey::authLocalStorageError, AppLanguage::english),
                 QStringLiteral("Sign-in details could not be saved on this computer."));
        QCOMPARE(L10n::text(L10nKey::authLocalStorageError, AppLanguage::chinese),
                 QStringLiteral("无法在这台电脑上保存登录信息。"));
    }

    // A caller fills a format without knowing the language, so both texts of a
    // key must have the same placeholders in the same order.
    void placeholdersMatchAcrossLanguages()
    {
        // Counts keys that have any placeholder, so the test fails if none do. Otherwise the
        // comparison would check nothing.
        int formats = 0;
        for (int i = 0; i < int(l10nKeyCount); ++i) {
            const auto key = L10nKey(i);
            const QStringList english = placeholders(L10n::text(key, AppLanguage::english));
            QCOMPARE(placeholders(L10n::text(key, AppLanguage::chinese)), english);
            formats += english.isEmpty() ? 0 : 1;
        }
        QVERIFY(formats > 0);
    }

    // Each row gives one argument list, used for both languages, and the exact expected text in
    // each. %d takes numbers such as 42, and %@ takes strings.
    void formats_data()
    {
        QTest::addColumn<L10nKey>("key");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");

        QTest::newRow("two versions") << L10nKey::appUpdateVersionFormat << QVariantList {"1.2.0", "1.3.0"}
                                      << "Current 1.2.0  ·  New 1.3.0"
                                      << "当前 1.2.0  ·  新版 1.3.0";
        QTest::newRow("seconds") << L10nKey::authResendCountdown << QVariantList {42} << "Resend in 42s"
                                 << "42 秒后可重发";
        QTest::newRow("two numbers") << L10nKey::musicPlayerSutraProgressFormat << QVariantList {3, 12}
                                     << "Track 3 of 12"
                                     << "第 3 段，共 12 段";
        QTest::newRow("e-mail") << L10nKey::authOTPSentTo << QVariantList {"a@b.example"} << "Code sent to a@b.example"
                                << "验证码已发送至 a@b.example";
        QTest::newRow("theme") << L10nKey::cultivationThemeRequestCommandFormat << QVariantList {"Calm"}
                               << "I want to start meditating and cultivating my mind. The meditation theme is: Calm"
                               << "我想要开始打坐修心，冥想主题为 ： Calm";
    }

    void formats()
    {
        QFETCH(L10nKey, key);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(L10n::format(key, AppLanguage::english, arguments), english);
        QCOMPARE(L10n::format(key, AppLanguage::chinese, arguments), chinese);
    }

    // Arguments fill placeholders left to right. "%%" gives a single "%". A placeholder with no
    // argument left becomes empty, as in "only / ". A lone trailing % stays as written.
    void formatEdgeCases()
    {
        // An argument holding a placeholder is not filled again.
        QCOMPARE(L10n::format("%@ and %@", {"%@", "x"}), QString("%@ and x"));
        QCOMPARE(L10n::format("100%% of %d", {7}), QString("100% of 7"));
        QCOMPARE(L10n::format("%@ / %@", {"only"}), QString("only / "));
        QCOMPARE(L10n::format("trailing %", {}), QString("trailing %"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
