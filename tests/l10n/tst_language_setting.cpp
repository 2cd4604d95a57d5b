/*
 * Tests LanguageSetting, which turns the stored "quorril.language" value and a callback giving the
 * system's languages into the current AppLanguage. It emits languageChanged when that language
 * changes and looks texts up by key name. The last test loads QML through the Quorril.L10n module
 * and checks that Texts bindings re-evaluate when the standard preferences change.
 */
#include "l10n/LanguageSetting.h"
#include "foundation/Preferences.h"

#include "TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links in the statically built Quorril.L10n QML module, so `import Quorril.L10n` resolves in
// bindingsFollowTheLanguage.
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;

class TestLanguageSetting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests; m_home lives as long as the test object.
    void initTestCase() { hushwend::test::isolateUserFolders(m_home); }

    void followsStoredLanguage()
    {
        Preferences preferences {QString()};
        QStringList system {"zh-Hans-CN"};
        // The callback captures `system` by reference, so assigning it later changes what the
        // setting sees.
        LanguageSetting setting(preferences, [&] { return system; });
        QSignalSpy changed(&setting, &LanguageSetting::languageChanged);

        QCOMPARE(setting.language(), AppLanguage::chinese); // nothing stored: the system decides
        preferences.setString("quorril.language", "english");
        QCOMPARE(setting.language(), AppLanguage::english);
        // Going from Chinese, decided by the system, to stored English is one change.
        QCOMPARE(changed.size(), 1);
        // Views show English for any stored text other than "chinese".
        preferences.setString("quorril.language", "Chinese");
        QCOMPARE(setting.language(), AppLanguage::english);
        // The language is already English, so no signal is emitted.
        QCOMPARE(changed.size(), 1);
        setting.choose("chinese");
        QCOMPARE(preferences.string("quorril.language"), QString("chinese"));
        QCOMPARE(setting.languageRawValue(), QString("chinese"));
        // An unknown name leaves the stored value as it was.
        setting.choose("klingon");
        QCOMPARE(preferences.string("quorril.language"), QString("chinese"));
        system = {"en-GB"};
        preferences.remove("quorril.language");
        QCOMPARE(setting.language(), AppLanguage::english);
        // Emitted changes are: to English, to Chinese by choose, and back to English once the
        // setting is removed and the system says "en-GB".
        QCOMPARE(changed.size(), 3);
    }

    // Any language name other than "chinese" gives English. An unknown key gives its own name.
    void textsLookUpByName()
    {
        Preferences preferences {QString()};
        LanguageSetting setting(preferences, [] { return QStringList {"en"}; });
        QCOMPARE(setting.text("quit", "chinese"), QString("退出"));
        QCOMPARE(setting.text("quit", "anything"), QString("Quit"));
        QCOMPARE(setting.text("noSuchKey", "english"), QString("noSuchKey"));
        QCOMPARE(setting.format("authResendCountdown", "english", {5}), QString("Resend in 5s"));
    }

    // The reason for the Texts singleton: a binding that calls Texts.text()
    // must follow a change of the stored language without being rebuilt.
    void bindingsFollowTheLanguage()
    {
        // Writes the standard preferences before the engine exists, so the first evaluation reads
        // English.
        Preferences::standard().setString("quorril.language", "english");
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/")); // where static modules keep their qmldir
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Quorril.L10n
            QtObject {
                property string title: Texts.text("signOut")
                property string version: Texts.format("appUpdateVersionFormat", ["1", "2"])
            })",
            QUrl());
        // The unique_ptr owns the created object. A null result fails with the component's errors.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("title").toString(), QString("Sign Out"));

        // The same object must now give Chinese for both bindings without being created again.
        Preferences::standard().setString("quorril.language", "chinese");
        QCOMPARE(object->property("title").toString(), QString("退出登录"));
        QCOMPARE(object->property("version").toString(), QString("当前 1  ·  新版 2"));
    }

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestLanguageSetting)
#include "tst_language_setting.moc"
