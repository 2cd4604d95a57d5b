#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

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
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (file.readAll().contains("pragma Singleton")) {
            // A singleton cannot be a component of its own, and a failed attempt
            // would stay in the engine's type cache: reach it through its module.
            const QFileInfo info(path);
            const QString uri = info.path().mid(2).replace(QLatin1Char('/'), QLatin1Char('.'));
            QQmlComponent component(&m_engine);
            component.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { readonly property bool found: %2 !== undefined }")
                                  .arg(uri, info.baseName())
                                  .toUtf8(),
                              QUrl(QStringLiteral("qrc:/test/Singleton.qml")));
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QVERIFY(object->property("found").toBool());
            return;
        }
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
};

QTEST_MAIN(TestQmlCompile)
#include "tst_qml_compile.moc"
