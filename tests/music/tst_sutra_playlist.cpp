/*
 * Checks the sutra catalogue helpers without a window: names derived from audio addresses and
 * categories per language, the sorted category list, wrapping navigation, filtering by category
 * and the catalogue cache per device. Catalogue entries are built by the track helper, and results
 * are compared as ids or name lists. The cache tests write to and read from a Preferences instance
 * made in the test itself.
 */
#include "foundation/Preferences.h"
#include "music/BuddhaSutraPlaylist.h"

#include <QTest>

using namespace quorril;

namespace {
// Builds an audio entry from only the fields these tests use; the address defaults to one whose
// file name gives the same display name in every test that keeps it.
BuddhaSutraAudio track(const QString &id, const QString &category, std::optional<QString> english = std::nullopt,
                       const QString &url = QStringLiteral("https://files.example/sutra.pcm"))
{
    BuddhaSutraAudio audio;
    audio.id = id;
    audio.category = category;
    audio.categoryEnglish = english;
    audio.url = url;
    return audio;
}

// Reduces a list of audios to their ids in order, for comparing results.
QStringList ids(const QList<BuddhaSutraAudio> &audios)
{
    QStringList result;
    for (const auto &audio : audios)
        result << audio.id;
    return result;
}
} // namespace

class TestSutraPlaylist : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayNameFromTheAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The query is dropped and the leading number with its underscore is removed from the file
        // name.
        QTest::newRow("leading numbers dropped") << "https://h/a/012_Heart_Sutra.mp3?sig=1" << "Heart_Sutra";
        // Percent escapes are decoded before the name is taken.
        QTest::newRow("escapes decoded") << "https://h/01_%E5%BF%83%E7%BB%8F.pcm" << "心经";
        // When the file name holds nothing but numbers, the category is shown instead.
        QTest::newRow("only numbers") << "https://h/3_12.mp3" << "Cat";
        QTest::newRow("inner numbers kept") << "https://h/7_Volume_2_of_3.pcm" << "Volume_2_of_3";
        // An address that does not parse falls back to the category as well.
        QTest::newRow("not an address") << "http://bad host/x.pcm" << "Cat";
        QTest::newRow("empty") << "" << "Cat";
    }
    void displayNameFromTheAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(BuddhaSutraAudioNames::displayName(track("1", "Cat", std::nullopt, url)), expected);
    }

    void namesPerLanguage()
    {
        // Both names are padded with spaces; the English one is blank once trimmed.
        BuddhaSutraAudio audio = track("1", " 心经 ", QStringLiteral("  "), "https://h/01_Heart.pcm");
        QCOMPARE(BuddhaSutraAudioNames::categoryName(audio, AppLanguage::chinese), "心经");
        QCOMPARE(BuddhaSutraAudioNames::categoryName(audio, AppLanguage::english), "心经"); // blank English falls back
        audio.categoryEnglish = QStringLiteral(" Heart Sutra ");
        QCOMPARE(BuddhaSutraAudioNames::categoryName(audio, AppLanguage::english), "Heart Sutra");
        audio.chineseName = QStringLiteral(" 般若心经 ");
        QCOMPARE(BuddhaSutraAudioNames::displayName(audio, AppLanguage::chinese), "般若心经");
        // In English the display name comes from the address even when a Chinese name is set.
        QCOMPARE(BuddhaSutraAudioNames::displayName(audio, AppLanguage::english), "Heart");
    }

    // Numeric order needs a real locale: under C it compares digits as text.
    void categoriesSortNumbersByValue_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        // Letter case is ignored, so "chapter 2" comes before "Chapter 10" and "Diamond Sutra"
        // before "heart sutra".
        const QStringList english{"chapter 2", "Chapter 10", "Diamond Sutra", "heart sutra"};
        QTest::newRow("English locale") << QLocale(QLocale::English, QLocale::UnitedStates) << int(AppLanguage::english)
                                        << english;
        QTest::newRow("C locale, English texts") << QLocale::c() << int(AppLanguage::english) << english;
        const QStringList chinese{"第2卷", "第10卷", "金刚经", "心经"};
        QTest::newRow("Chinese locale") << QLocale(QLocale::Chinese, QLocale::China) << int(AppLanguage::chinese)
                                        << chinese;
        QTest::newRow("C locale, Chinese texts") << QLocale::c() << int(AppLanguage::chinese) << chinese;
    }
    void categoriesSortNumbersByValue()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        // Tracks 1 and 3 name the same category once trimmed and yield one entry; track 6 has an
        // empty name and yields none.
        const QList<BuddhaSutraAudio> catalog{
            track("1", "心经", "heart sutra"),     track("2", "第10卷", "Chapter 10"), track("3", " 心经 ", "heart sutra "),
            track("4", "金刚经", "Diamond Sutra"), track("5", "第2卷", "chapter 2"),   track("6", "", ""),
        };
        QCOMPARE(BuddhaSutraPlaylist::categories(catalog, AppLanguage::Value(language), locale), expected);
    }

    void navigationWrapsWithinTheList_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        // With no remembered id, current, next and previous all give the first entry.
        QTest::newRow("nothing remembered") << QString() << "a" << "a" << "a";
        // Previous from the first entry wraps around to the last one.
        QTest::newRow("first") << "a" << "a" << "b" << "c";
        // Next from the last entry wraps around to the first one.
        QTest::newRow("last") << "c" << "c" << "a" << "b";
        // An id absent from the list is treated as if none were remembered.
        QTest::newRow("not in the list") << "z" << "a" << "a" << "a";
    }
    void navigationWrapsWithinTheList()
    {
        QFETCH(QString, remembered);
        const QList<BuddhaSutraAudio> list{track("a", "X"), track("b", "X"), track("c", "X")};
        const std::optional<QString> id = remembered.isNull() ? std::nullopt : std::optional<QString>(remembered);
        QTEST(BuddhaSutraPlaylist::current(list, id)->id, "current");
        QTEST(BuddhaSutraPlaylist::next(list, id)->id, "next");
        QTEST(BuddhaSutraPlaylist::previous(list, id)->id, "previous");
        // An empty list gives no entry at all.
        QVERIFY(!BuddhaSutraPlaylist::next({}, id));
    }

    void categoryListKeepsCatalogueOrder()
    {
        const QList<BuddhaSutraAudio> catalog{track("1", "心经", "Heart"), track("2", "金刚经", "Diamond"),
                                              track("3", "心经", "Heart")};
        // Without a category, every entry comes back in catalogue order.
        QCOMPARE(ids(BuddhaSutraPlaylist::audios(catalog, std::nullopt, AppLanguage::english)), (QStringList{"1", "2", "3"}));
        QCOMPARE(ids(BuddhaSutraPlaylist::audios(catalog, QStringLiteral("Heart"), AppLanguage::english)), (QStringList{"1", "3"}));
        // The English category name matches nothing when the language is Chinese.
        QCOMPARE(ids(BuddhaSutraPlaylist::audios(catalog, QStringLiteral("Heart"), AppLanguage::chinese)), QStringList());
    }

    void cacheIsPerDevice()
    {
        Preferences defaults{QString()};
        const QList<BuddhaSutraAudio> catalog{track("1", "心经", "Heart"), track("2", "金刚经")};
        // The IMEI is trimmed, so the catalogue is stored under 108.
        BuddhaSutraAudioCache::saveCatalog(catalog, QStringLiteral(" 108 "), defaults);
        BuddhaSutraAudioCache::saveCatalog(catalog, QStringLiteral("  "), defaults); // no identity: nothing stored
        QCOMPARE(BuddhaSutraAudioCache::loadCatalog(QStringLiteral("108"), defaults), catalog);
        QVERIFY(BuddhaSutraAudioCache::loadCatalog(QStringLiteral("104"), defaults).isEmpty());
        // Without an IMEI there is nothing to load.
        QVERIFY(BuddhaSutraAudioCache::loadCatalog(std::nullopt, defaults).isEmpty());
        // Only track 1 has an English category, so the stored text names that field once; an
        // absent value is not written.
        QCOMPARE(defaults.dataValue("quorril.musicPlayer.buddhaSutraAudioCatalog.imei.108")->count("categoryEnglish"), 1);

        defaults.setData("quorril.musicPlayer.buddhaSutraAudioCatalog.imei.104", R"([{"id":1,"url":"u"},{"url":"v"}])");
        // An entry that does not read as an audio makes the whole stored list load as empty rather
        // than partly.
        QVERIFY(BuddhaSutraAudioCache::loadCatalog(QStringLiteral("104"), defaults).isEmpty()); // one bad entry

        // The newline after the IMEI is trimmed as well, so the id is found under 108.
        BuddhaSutraAudioCache::saveCurrentAudioID("2", QStringLiteral("108\n"), defaults);
        QCOMPARE(BuddhaSutraAudioCache::currentAudioID(QStringLiteral("108"), defaults), QStringLiteral("2"));
        QVERIFY(!BuddhaSutraAudioCache::currentAudioID(QStringLiteral("104"), defaults));
    }
};

QTEST_GUILESS_MAIN(TestSutraPlaylist)
#include "tst_sutra_playlist.moc"
