#include "platform/ondemand/LibArchive.h"
#include "platform/ondemand/LibCrypto.h"
#include "platform/ondemand/LibLame.h"
#include "platform/ondemand/LibMpg123.h"

#include <QTest>

#include <openssl/evp.h>

using namespace quorril;

namespace {
struct Pair {
    decltype(&::EVP_aes_256_gcm) first = nullptr;
    decltype(&::EVP_aes_256_gcm) second = nullptr;
};
} // namespace

class TestOnDemandLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tablesAreFilledOrRefusedWhole_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("secondName");
        QTest::addColumn<bool>("opens");
        QTest::newRow("every function found") << "crypto" << 3 << QByteArray("EVP_aes_128_gcm") << true;
        QTest::newRow("one function missing") << "crypto" << 3 << QByteArray("EVP_no_such_cipher") << false;
        QTest::newRow("no such library") << "hushwend-no-such-library" << 1 << QByteArray("EVP_aes_128_gcm") << false;
        QTest::newRow("no such version") << "crypto" << 999 << QByteArray("EVP_aes_128_gcm") << false;
    }

    void tablesAreFilledOrRefusedWhole()
    {
        QFETCH(QString, library);
        QFETCH(int, version);
        QFETCH(QByteArray, secondName);
        QFETCH(bool, opens);
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open|lacks")));
        const auto table = OnDemandLibrary::openTable<Pair>(library, version, [&](OnDemandLibrary &lib, Pair &pair) {
            lib.resolve("EVP_aes_256_gcm", pair.first);
            lib.resolve(secondName.constData(), pair.second);
        });
        QCOMPARE(table.has_value(), opens);
        if (opens)
            QVERIFY(table->first() && table->second() && table->first() != table->second());
    }

    // The program's own tables name only functions their libraries have.
    void theProgramsTablesAreComplete()
    {
        QVERIFY(LibCrypto::functions());
        QVERIFY(LibArchive::functions());
        QVERIFY(LibLame::functions());
        QVERIFY(LibMpg123::functions());
        QCOMPARE(LibCrypto::functions(), LibCrypto::functions());
    }
};

QTEST_GUILESS_MAIN(TestOnDemandLibrary)
#include "tst_ondemand_library.moc"
