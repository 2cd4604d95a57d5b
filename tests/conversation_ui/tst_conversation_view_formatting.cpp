/*
 * Data-driven Qt tests that pin down the pure helpers behind the conversation view and window
 * placement: glyph font sizes, duration and timestamp text, scroll and overflow thresholds,
 * waveform bars, image card height, the bubble outline, and saved-frame parsing, acceptance and
 * centring. Each `_data` slot declares named columns and rows, and QtTest runs the matching slot
 * once per row, which reads those columns back with QFETCH by the same names and compares them
 * with the helper's result. Every input is fixed, including "now", a UTC+8 zone and the screen
 * lists, so no case depends on the machine's clock, zone or displays.
 */
#include "l10n/L10n.h"
#include "conversation_ui/ConversationViewFormatting.h"
#include "conversation_ui/ConversationWindowPlacement.h"

#include <QTest>

using namespace quorril;
namespace F = ConversationViewFormatting;
namespace P = ConversationWindowPlacement;
using Role = ConversationMessage::Role;

// Registering AppLanguage and Role as metatypes lets them be stored in QVariant, which
// QTest::addColumn and QFETCH need in order to use them as column types.
Q_DECLARE_METATYPE(AppLanguage)
Q_DECLARE_METATYPE(Role)

namespace {

// The points of a path: ends of its lines and curves (and curve controls).
QList<QPointF> linePoints(const QPainterPath &path)
{
    QList<QPointF> points;
    // elementCount includes move-to elements and curve control points, so hasPoint can also match
    // a control point as well as a true vertex.
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(QPointF(path.elementAt(i).x, path.elementAt(i).y));
    return points;
}

bool hasPoint(const QList<QPointF> &points, QPointF wanted)
{
    return std::any_of(points.begin(), points.end(), [&](QPointF p) {
        // The 0.01 tolerance is needed because the expected tail points, such as 40/3, are not
        // exact in floating point.
        return std::abs(p.x() - wanted.x()) < 0.01 && std::abs(p.y() - wanted.y()) < 0.01;
    });
}

} // namespace

class TestConversationViewFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void glyphSizes_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<double>("header");
        QTest::addColumn<double>("avatar");
        // English glyphs of up to 3 letters get 9 and 7, and 4 or more letters get 7.3 and 5.7.
        // Chinese gets 16 and 11 even for the 6-letter Latin "ALDRIC", so in that row the language
        // wins over the length.
        QTest::newRow("HU") << AppLanguage(AppLanguage::english) << "HU" << 9.0 << 7.0;
        QTest::newRow("3 letters") << AppLanguage(AppLanguage::english) << "ABC" << 9.0 << 7.0;
        QTest::newRow("4 letters") << AppLanguage(AppLanguage::english) << "ABCD" << 7.3 << 5.7;
        QTest::newRow("ALDRIC") << AppLanguage(AppLanguage::english) << "ALDRIC" << 7.3 << 5.7;
        QTest::newRow("Chinese, long") << AppLanguage(AppLanguage::chinese) << "ALDRIC" << 16.0 << 11.0;
    }
    void glyphSizes()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, glyph);
        QFETCH(double, header);
        QCOMPARE(F::headerGlyphFontSize(language, glyph), header);
        QFETCH(double, avatar);
        QCOMPARE(F::avatarGlyphFontSize(language, glyph), avatar);
    }

    void durations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("composer");
        // The card text rounds to the nearest second before splitting, while the composer text
        // truncates: 59.5 becomes 1′0″ but 0:59, and 5.99 becomes 6″ but 0:05. A negative value
        // gives zero in both.
        QTest::newRow("0") << 0.0 << "0″" << "0:00";
        QTest::newRow("5.99") << 5.99 << "6″" << "0:05";
        QTest::newRow("42") << 42.0 << "42″" << "0:42";
        QTest::newRow("59.4") << 59.4 << "59″" << "0:59";
        QTest::newRow("59.5") << 59.5 << "1′0″" << "0:59";
        QTest::newRow("60") << 60.0 << "1′0″" << "1:00";
        QTest::newRow("65") << 65.0 << "1′5″" << "1:05";
        QTest::newRow("75.2") << 75.2 << "1′15″" << "1:15";
        QTest::newRow("125") << 125.0 << "2′5″" << "2:05";
        QTest::newRow("600") << 600.0 << "10′0″" << "10:00";
        QTest::newRow("negative") << -3.0 << "0″" << "0:00";
    }
    void durations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, card);
        QCOMPARE(F::durationText(seconds), card);
        QFETCH(QString, composer);
        QCOMPARE(F::formatVoiceDuration(seconds), composer);
    }

    void timestamps_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QString>("expected");
        // Building inputs in UTC keeps each row's instant independent of the machine's own zone.
        const auto utc = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); };
        const AppLanguage en = AppLanguage::english;
        const AppLanguage zh = AppLanguage::chinese;
        // The zone is UTC+8; "now" is 2026-12-14 10:00 there.
        QTest::newRow("today") << en << utc(2026, 12, 14, 1, 5) << "Today 09:05";
        // 16:30 UTC on the 13th is 00:30 on the 14th in UTC+8, so it counts as today. 15:59 UTC is
        // 23:59 on the 13th, so it counts as yesterday, which shows the day boundary follows the
        // given zone.
        QTest::newRow("today just after local midnight") << en << utc(2026, 12, 13, 16, 30) << "Today 00:30";
        QTest::newRow("yesterday") << en << utc(2026, 12, 13, 15, 59) << "Yesterday 23:59";
        // 02:00 UTC shows as 10:00 local time. The year appears only when it differs from the year
        // of "now".
        QTest::newRow("this year") << en << utc(2026, 3, 4, 2, 0) << "Mar 4 10:00";
        QTest::newRow("earlier year") << en << utc(2025, 3, 4, 2, 0) << "Mar 4, 2025 10:00";
        // The Chinese today and yesterday rows build their expectations through L10n::format, so
        // they follow the translation table, while the month and day rows are literal strings.
        QTest::newRow("today, Chinese") << zh << utc(2026, 12, 14, 1, 5)
                                        << L10n::format(L10nKey::chatTimeToday, zh, {QStringLiteral("09:05")});
        QTest::newRow("yesterday, Chinese") << zh << utc(2026, 12, 13, 15, 59)
                                            << L10n::format(L10nKey::chatTimeYesterday, zh, {QStringLiteral("23:59")});
        QTest::newRow("this year, Chinese") << zh << utc(2026, 3, 4, 2, 0) << "3月4日 10:00";
        QTest::newRow("earlier year, Chinese") << zh << utc(2025, 3, 4, 2, 0) << "2025年3月4日 10:00";
    }
    void timestamps()
    {
        QFETCH(AppLanguage, language);
        // 02:00 UTC on the 14th is 10:00 in UTC+8, which matches the "now" stated in the data
        // slot.
        const QDateTime now(QDate(2026, 12, 14), QTime(2, 0), Qt::UTC);
        QFETCH(QDateTime, createdAt);
        QFETCH(QString, expected);
        QCOMPARE(F::timestampText(createdAt, now, language, QTimeZone(8 * 3600)), expected);
    }

    void nearBottom_data()
    {
        QTest::addColumn<double>("contentHeight");
        QTest::addColumn<double>("visibleY");
        QTest::addColumn<bool>("near");
        // 400 visible.
        QTest::newRow("at the end") << 1000.0 << 600.0 << true;
        // With 400 visible, the gap is 1000 - (576 + 400) = 24, which still counts as near, while
        // 24.5 does not. Content shorter than the view and overscrolling past the end both count
        // as near.
        QTest::newRow("24 above the end") << 1000.0 << 576.0 << true;
        QTest::newRow("24.5 above the end") << 1000.0 << 575.5 << false;
        QTest::newRow("at the top") << 1000.0 << 0.0 << false;
        QTest::newRow("shorter than the view") << 100.0 << 0.0 << true;
        QTest::newRow("overscrolled past the end") << 1000.0 << 650.0 << true;
    }
    void nearBottom()
    {
        QFETCH(double, contentHeight);
        QFETCH(double, visibleY);
        QFETCH(bool, near);
        QCOMPARE(F::isNearBottom(contentHeight, visibleY, 400), near);
    }

    void waveform()
    {
        QCOMPARE(F::waveformBarCount(46), 12);
        QCOMPARE(F::waveformBarCount(50), 13);
        // A width of 10 still yields 12 bars, so small widths stop at 12, while 400 yields 100.
        QCOMPARE(F::waveformBarCount(10), 12);
        QCOMPARE(F::waveformBarCount(400), 100);
        // Passing false as the last argument gives the same 4.92 as passing 0.0 with true, for the
        // same first two arguments.
        QCOMPARE(F::waveformBarHeight(3, 1.7, 0.9, false), 4.92);
        QCOMPARE(F::waveformBarHeight(3, 1.7, 0.0, true), 4.92);
        double lowest = 100, highest = 0;
        // The loop sweeps 200 bars with a growing second argument. Every height must stay within
        // 11.4 to 27, with 1e-9 slack for rounding, and the extremes must pass 26 and fall below
        // 12.5, so nearly the whole range is used.
        for (int i = 0; i < 200; ++i) {
            const double h = F::waveformBarHeight(i, i * 0.013, 1.0, true);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
        QVERIFY(lowest >= 11.4 - 1e-9 && highest <= 27 + 1e-9);
        QVERIFY(highest > 26 && lowest < 12.5);
    }

    void imageCardHeight_data()
    {
        QTest::addColumn<std::optional<QSize>>("pixels");
        QTest::addColumn<double>("height");
        // Width is scaled to 620, so landscape gives 620 × 1024 / 1536 ≈ 413.3. A tall image would
        // reach 930 and is capped at 840, a 2:1 image would reach 310 and is raised to 360, and no
        // size gives 375.
        QTest::newRow("square") << std::optional(QSize(1024, 1024)) << 620.0;
        QTest::newRow("landscape") << std::optional(QSize(1536, 1024)) << 1024 * 620.0 / 1536;
        QTest::newRow("tall, capped") << std::optional(QSize(1024, 1536)) << 840.0;
        QTest::newRow("wide, raised") << std::optional(QSize(2048, 1024)) << 360.0;
        QTest::newRow("no size") << std::optional<QSize>() << 375.0;
    }
    void imageCardHeight()
    {
        QFETCH(std::optional<QSize>, pixels);
        QFETCH(double, height);
        QCOMPARE(F::imageCardHeight(pixels), height);
    }

    void overflowHint_data()
    {
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<bool>("overflow");
        // Overflow is reported only when the content exceeds the viewport by more than 1, so 401
        // does not and 401.5 does. A zero viewport never reports overflow.
        QTest::newRow("fits") << 300.0 << 400.0 << false;
        QTest::newRow("1 wider") << 401.0 << 400.0 << false;
        QTest::newRow("1.5 wider") << 401.5 << 400.0 << true;
        QTest::newRow("before layout") << 500.0 << 0.0 << false;
    }
    void overflowHint()
    {
        QFETCH(double, content);
        QFETCH(double, viewport);
        QFETCH(bool, overflow);
        QCOMPARE(F::chatSkillsOverflow(content, viewport), overflow);
    }

    void bubblePath_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QList<QPointF>>("tail");
        // Tail: top, tip, bottom.
        QTest::newRow("user 200 x 40") << Role::user << QRectF(0, 0, 200, 40)
                                       << QList<QPointF>{{192, 40.0 / 3}, {200, 40.0 / 3 + 5}, {192, 40.0 / 3 + 11}};
        QTest::newRow("sage 200 x 40") << Role::zenMaster << QRectF(0, 0, 200, 40)
                                       << QList<QPointF>{{8, 40.0 / 3}, {0, 40.0 / 3 + 5}, {8, 40.0 / 3 + 11}};
        // 30 / 3 = 10 gives 10, 15 and 20.
        QTest::newRow("user 30 high, tail pulled up") << Role::user << QRectF(0, 0, 200, 30)
                                                      << QList<QPointF>{{192, 10}, {200, 15}, {192, 20}};
        // The top point is 14 below rect.y() rather than 60 / 3 = 20, so the tail offset does not
        // grow with height alone.
        QTest::newRow("sage offset") << Role::zenMaster << QRectF(10, 20, 100, 60)
                                     << QList<QPointF>{{18, 34}, {10, 39}, {18, 45}};
    }
    void bubblePath()
    {
        QFETCH(Role, role);
        QFETCH(QRectF, rect);
        const QPainterPath path = F::bubblePath(rect, role);
        // The bounding rect must equal the input exactly, so the tail is drawn inside the rect and
        // not beyond it.
        QCOMPARE(path.boundingRect(), rect);
        const QList<QPointF> points = linePoints(path);
        QFETCH(QList<QPointF>, tail);
        for (const QPointF &point : tail)
            QVERIFY2(hasPoint(points, point), qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        // A zero-width rect must give an empty path.
        QVERIFY(F::bubblePath(QRectF(0, 0, 0, 40), role).isEmpty());
    }

    void rectText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("own form") << "{{120, 80}, {680, 720}}" << QRect(120, 80, 680, 720);
        // The fractional inputs come back as -1440 and 540, so the result holds integers.
        QTest::newRow("negative and fractional") << "{{-1440.4, 20}, {600, 540.4}}" << QRect(-1440, 20, 600, 540);
        QTest::newRow("not a rectangle") << "hello" << QRect();
        // A missing height is read as 0, and text that is not a rectangle gives a null QRect.
        QTest::newRow("too few numbers") << "{{1, 2}, {3}}" << QRect(1, 2, 3, 0);
    }
    void rectText()
    {
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        QCOMPARE(P::parseRectText(text), rect);
        // Only non-empty rects are round-tripped, which skips the null and zero-height rows.
        if (!rect.isEmpty())
            QCOMPARE(P::parseRectText(P::rectText(rect)), rect);
    }

    void savedFrameAcceptance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Screens: 0,0 1920x1080 and 1920,0 1280x1024.
        QTest::newRow("on the first screen") << "{{100, 100}, {680, 720}}" << true;
        QTest::newRow("on the second screen") << "{{2000, 100}, {600, 600}}" << true;
        // 600 wide is accepted but 400 wide is rejected, so a minimum width applies.
        QTest::newRow("400 wide") << "{{100, 100}, {400, 600}}" << false;
        QTest::newRow("not a rectangle") << "garbage" << false;
        QTest::newRow("on no screen") << "{{5000, 5000}, {680, 720}}" << false;
        // x = -581 with a width of 680 leaves 99 columns on screen and is rejected. The next row
        // leaves 100 × 100 (1080 - 980) and is accepted.
        QTest::newRow("99 visible") << "{{-581, 100}, {680, 720}}" << false;
        QTest::newRow("100 x 100 visible") << "{{-580, 980}, {680, 720}}" << true;
    }
    void savedFrameAcceptance()
    {
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(P::acceptedSavedFrame(text, screens).has_value(), accepted);
    }

    void centredPlacement_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("frame");
        // (1440 - 680) / 2 = 380, and 25 + (875 - 720) / 2 = 102.5, which becomes 103. The 1000 ×
        // 600 row shrinks the height to 552 at y = 24. The 500 × 500 row gives 480 × 520, centred
        // at 10 and -10.
        QTest::newRow("1440 x 875") << QRect(0, 25, 1440, 875) << QRect(380, 103, 680, 720);
        QTest::newRow("1000 x 600") << QRect(0, 0, 1000, 600) << QRect(160, 24, 680, 552);
        QTest::newRow("500 x 500") << QRect(0, 0, 500, 500) << QRect(10, -10, 480, 520);
    }
    void centredPlacement()
    {
        QFETCH(QRect, visible);
        QFETCH(QRect, frame);
        QCOMPARE(P::centredFrame(visible), frame);
    }

    void screenForPet()
    {
        const QList<QRect> screens{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800)};
        // The screen with the larger overlap wins. The 900–1100 rect splits 100 and 100, and that
        // tie goes to index 0. An empty or off-screen rect also gives 0, and an empty screen list
        // gives nullopt.
        QCOMPARE(P::screenForPet(QRect(1500, 300, 200, 200), screens), std::optional<qsizetype>(1));
        QCOMPARE(P::screenForPet(QRect(900, 300, 200, 200), screens), std::optional<qsizetype>(0)); // a tie
        QCOMPARE(P::screenForPet(QRect(), screens), std::optional<qsizetype>(0));
        QCOMPARE(P::screenForPet(QRect(5000, 5000, 10, 10), screens), std::optional<qsizetype>(0));
        QCOMPARE(P::screenForPet(QRect(0, 0, 10, 10), {}), std::nullopt);
    }
};

// The GUI-less main runs without a GUI application object. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestConversationViewFormatting)
#include "tst_conversation_view_formatting.moc"
