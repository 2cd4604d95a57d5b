// Headers nearly every test program reads, compiled once per build tree into
// the precompiled header that the tests share (tests/CMakeLists.txt).
// Only headers whose meaning is the same for every test: the precompiled form
// is rejected (and the headers parsed again) in a test whose definitions
// differ from it where these headers look. qtest.h stays out for that
// reason: QTEST_MAIN picks its application class from QT_WIDGETS_LIB.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestcase.h>

#include <QCoro/QCoroTask>
