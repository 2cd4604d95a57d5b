/*
 * Checks the image preview model on its own: its zoom steps and bounds, how a URL's file extension
 * is normalised, and how saving copies the image into a folder. While saving, the feedback moves
 * from idle to saving to saved or failed, and then back to idle on the injected manual clock. The
 * copy runs asynchronously, so the tests poll the feedback with a real-time wait, and only the
 * return to idle is driven by the clock.
 */
#include "conversation_ui/ConversationImagePreviewModel.h"
#include "ManualClock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using Feedback = ConversationImagePreviewModel::SaveFeedback;

class TestImagePreviewModel : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    std::unique_ptr<ConversationImagePreviewModel> make(const QUrl &url, ManualClock &clock)
    {
        // The fourth argument is the base name that saved files get, as
        // savingCopiesTheBytesAndNeverOverwrites shows.
        return std::make_unique<ConversationImagePreviewModel>(url, QStringLiteral("Title"), QStringLiteral("calendar"),
                                                                QStringLiteral("todays-almanac-image"),
                                                                AppLanguage::english, clock);
    }

private Q_SLOTS:
    void zoomStaysWithinItsBounds()
    {
        ManualClock clock;
        auto model = make(QUrl(QStringLiteral("https://example.invalid/a.png")), clock);
        // Zoom moves in steps of 0.25 from 1.0 and never goes below 0.5: three zoom-outs give
        // 0.75, 0.5 and 0.5.
        model->zoomOut();
        QCOMPARE(model->zoomScale(), 0.75);
        model->zoomOut();
        model->zoomOut();
        QCOMPARE(model->zoomScale(), 0.5);
        // Twenty zoom-ins stop at the upper bound of 4.0, shown as 400%.
        for (int i = 0; i < 20; ++i)
            model->zoomIn();
        QCOMPARE(model->zoomPercentageLabel(), QStringLiteral("400%"));
        model->resetZoom();
        model->zoomIn();
        QCOMPARE(model->zoomPercentageLabel(), QStringLiteral("125%"));
        model->resetZoom();
        model->zoomIn();
        model->zoomIn();
        model->zoomIn();
        model->zoomIn(); // 2.0
        // Pinch magnification multiplies the scale: 2.0 x 1.5 = 3.0. A further factor of 3.0 would
        // pass 4.0 and is clamped to it.
        model->magnify(1.5);
        QCOMPARE(model->zoomScale(), 3.0);
        model->magnify(3.0);
        QCOMPARE(model->zoomScale(), 4.0);
        model->endMagnify();
        model->magnify(0.5); // the next gesture starts from the clamped value
        QCOMPARE(model->zoomScale(), 2.0);
    }

    void fileExtension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        // The extension is lower-cased, and a missing or non-image one becomes png.
        QTest::newRow("upper-case JPG") << "https://x.invalid/a/IMAGE.JPG" << "jpg";
        QTest::newRow("no extension") << "https://x.invalid/a/image" << "png";
        QTest::newRow("not an image") << "https://x.invalid/a/page.html" << "png";
        QTest::newRow("webp") << "file:///tmp/a.webp" << "webp";
    }
    void fileExtension()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QCOMPARE(ConversationImagePreviewModel::normalizedFileExtension(QUrl(url)), extension);
    }

    void savingCopiesTheBytesAndNeverOverwrites()
    {
        const QString source = m_dir.filePath(QStringLiteral("source.png"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
        file.close();
        const QString target = m_dir.filePath(QStringLiteral("out"));
        ManualClock clock;
        auto model = make(QUrl::fromLocalFile(source), clock);
        // Two rounds into the same folder, which does not exist beforehand. The first writes
        // todays-almanac-image.png; the second finds that name taken and writes
        // todays-almanac-image-2.png instead of overwriting.
        for (int round = 0; round < 2; ++round) {
            model->saveImage(target);
            QCOMPARE(model->saveFeedback(), Feedback::saving);
            model->saveImage(target); // ignored while saving
            // The copy finishes asynchronously, so this waits in real time; the return to idle 2 s
            // later is driven by the manual clock.
            QVERIFY(QTest::qWaitFor([&] { return model->saveFeedback() == Feedback::saved; }, 2000));
            clock.advance(2s);
            QCOMPARE(model->saveFeedback(), Feedback::idle);
        }
        QFile first(target + QStringLiteral("/todays-almanac-image.png"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("png bytes"));
        QVERIFY(QFile::exists(target + QStringLiteral("/todays-almanac-image-2.png")));
    }

    void unreadableImageFailsThenReturnsToIdle()
    {
        ManualClock clock;
        // The source file is never created, so the save fails.
        auto model = make(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.png"))), clock);
        model->saveImage(m_dir.filePath(QStringLiteral("out2")));
        QVERIFY(QTest::qWaitFor([&] { return model->saveFeedback() == Feedback::failed; }, 2000));
        QCOMPARE(model->saveButtonTitle(), QStringLiteral("Couldn’t save image"));
        // Failure feedback lasts exactly 2 s on the clock: still failed at 1999 ms, and idle with
        // the normal button title at 2000 ms.
        clock.advance(1999ms);
        QCOMPARE(model->saveFeedback(), Feedback::failed);
        clock.advance(1ms);
        QCOMPARE(model->saveButtonTitle(), QStringLiteral("Save Image"));
    }
};

QTEST_MAIN(TestImagePreviewModel)
#include "tst_image_preview_model.moc"
