/*
 * Tests that LaunchAtLoginService writes, recognises and removes an autostart desktop entry under
 * XDG_CONFIG_HOME, which init points at a temporary directory before each test. Registering must
 * produce an enabled entry with a quoted Exec line, and unregistering must delete it. An existing
 * entry that is hidden, disabled or for another executable must count as not registered until
 * registering overwrites it.
 */
#include "platform/autostart/LaunchAtLoginService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;

class TestAutostart : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs before each test, so entryPath resolves into the temporary directory and not the user's
    // own config.
    void init() { qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8()); }

    void registerWritesEntryAndUnregisterRemovesIt()
    {
        LaunchAtLoginService service(QStringLiteral("hushwend"), QStringLiteral("/opt/Hush wend/bin/hushwend"));
        QCOMPARE(service.entryPath(), m_dir.path() + QStringLiteral("/autostart/hushwend.desktop"));
        QCOMPARE(service.status(), LaunchAtLoginService::Status::notRegistered);

        QVERIFY(service.registerApp());
        QCOMPARE(service.status(), LaunchAtLoginService::Status::enabled);
        QFile file(service.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("[Desktop Entry]\n"));
        QVERIFY(content.contains("Type=Application\n"));
        // The program path contains a space, so it is written in double quotes.
        QVERIFY(content.contains("Exec=\"/opt/Hush wend/bin/hushwend\"\n"));
        file.close();

        QVERIFY(service.unregisterApp());
        QVERIFY(!QFile::exists(service.entryPath()));
        QCOMPARE(service.status(), LaunchAtLoginService::Status::notRegistered);
        // Unregistering again succeeds even though there is no entry left.
        QVERIFY(service.unregisterApp()); // nothing left to remove is fine
    }

    void entryOfAnotherProgramOrHiddenIsNotEnabled_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/hushwend\"\nHidden=true\n");
        QTest::newRow("disabled") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/hushwend\"\n"
                                                "X-GNOME-Autostart-enabled=false\n");
        QTest::newRow("other program") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/other\"\n");
    }
    void entryOfAnotherProgramOrHiddenIsNotEnabled()
    {
        QFETCH(QByteArray, content);
        LaunchAtLoginService service(QStringLiteral("hushwend"), QStringLiteral("/usr/bin/hushwend"));
        // mkpath succeeds whether or not an earlier test left the folder behind.
        QDir().mkpath(m_dir.path() + QStringLiteral("/autostart"));
        QFile file(service.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(service.status(), LaunchAtLoginService::Status::notRegistered);
        // Registering over such an entry replaces it with an enabled one.
        QVERIFY(service.registerApp());
        QCOMPARE(service.status(), LaunchAtLoginService::Status::enabled);
        QVERIFY(service.unregisterApp());
    }

    void execLineEscapesShellAndFieldCodes()
    {
        // The expected line wraps the path in double quotes. Each $ and " gets a backslash, which
        // the desktop-entry string escaping then doubles, and each % is doubled so that it is not
        // read as a field code.
        QCOMPARE(LaunchAtLoginService::execLine(QStringLiteral("/a/b$c\"d%e")),
                 QStringLiteral("\"/a/b\\\\$c\\\\\"d%%e\""));
    }

    void unknownProgramFails()
    {
        // A relative program path is rejected with an error message, and no file is written.
        LaunchAtLoginService service(QStringLiteral("hushwend"), QStringLiteral("relative/path"));
        QString error;
        QVERIFY(!service.registerApp(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(service.entryPath()));
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
