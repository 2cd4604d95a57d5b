#include "platform/ondemand/LibArchive.h"
#include "platform/ondemand/LibLame.h"
#include "platform/ondemand/LibMpg123.h"

#include <QTest>

#include <string_view>
#include <utility>

using namespace quorril;

// From OnDemandLargeFileNames.cpp, built as a program that asks mpg123.h for
// its large-file names: the entry its table got, and the two functions
// libmpg123 exports under the plain and the large-file name.
struct LargeFileLookup {
    void *entry;
    void *largeFileFunction;
    void *plainFunction;
};
LargeFileLookup lookUpLargeFileLength();

namespace {
using AnyFunction = void (*)();
struct Pair {
    AnyFunction first = nullptr;
    AnyFunction second = nullptr;
};

// A header's rename, as mpg123.h makes them.
#define hushwend_renamed_function hushwend_renamed_function_64
static_assert(std::string_view(QUORRIL_ONDEMAND_NAME(hushwend_renamed_function)) == "hushwend_renamed_function_64");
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
        QTest::newRow("every function found") << "archive" << 13 << QByteArray("archive_write_new") << true;
        QTest::newRow("one function missing") << "archive" << 13 << QByteArray("archive_no_such_function") << false;
        QTest::newRow("no such library") << "hushwend-no-such-library" << 1 << QByteArray("archive_write_new") << false;
        QTest::newRow("no such version") << "archive" << 999 << QByteArray("archive_write_new") << false;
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
            lib.resolve("archive_read_new", pair.first);
            lib.resolve(secondName.constData(), pair.second);
        });
        QCOMPARE(table.has_value(), opens);
        if (opens)
            QVERIFY(table->first && table->second && table->first != table->second);
    }

    // Where the header renames a function, the table holds the renamed one: the one a linked call reaches.
    void renamedFunctionsAreLookedUpUnderTheirNewName()
    {
        const LargeFileLookup lookup = lookUpLargeFileLength();
        QVERIFY(lookup.largeFileFunction && lookup.plainFunction);
        QVERIFY(lookup.largeFileFunction != lookup.plainFunction);
        QCOMPARE(lookup.entry, lookup.largeFileFunction);
    }

    // The program's own tables name only functions their libraries have.
    void theProgramsTablesAreComplete()
    {
        QVERIFY(LibArchive::functions());
        QVERIFY(LibLame::functions());
        QVERIFY(LibMpg123::functions());
        QCOMPARE(LibArchive::functions(), LibArchive::functions());
    }
};

QTEST_GUILESS_MAIN(TestOnDemandLibrary)
#include "tst_ondemand_library.moc"
