#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "HushwendQmlPlugins.h"

// Every QML file of the program compiles with this Qt. A property or type
// that the installed Qt does not have fails here, instead of leaving an
// empty window at run time.
class TestQmlCompile : public QObject {
    Q_OBJECT
    QQmlEngine m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/")); // where static modules keep their qmldir
    }

    void everyFileCompiles_data()
    {
        QTest::addColumn<QString>("path");
        QDirIterator files(QStringLiteral(":/Quorril"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QTest::newRow(qPrintable(path)) << path;
            ++count;
        }
        QVERIFY(count > 0);
    }
    void everyFileCompiles()
    {
        QFETCH(QString, path);
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
};

QTEST_MAIN(TestQmlCompile)
#include "tst_qml_compile.moc"
