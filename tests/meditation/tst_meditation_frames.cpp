// How often the meditation panel's window draws while a meditation plays,
// on the program's paced animation driver and under a real X server, with
// time that moves only when the test advances it. Everything that moves in
// a window (the breathing aura, the progress ring easing to each new value)
// has to share one clock: at most 24 frames a second per window.
#include "MeditationServiceFixture.h"
#include "foundation/Preferences.h"
#include "common/AppFeatureActivity.h"
#include "meditation/MeditationAuraItem.h"
#include "meditation/MeditationViewState.h"
#include "meditation/MeditationWindowController.h"
#include "ui/PacedAnimationDriver.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorril_MeditationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;
using PhaseKind = MeditationStore::PhaseKind;

namespace {

// Counts the frames of every Qt Quick window shown while it lives.
class WindowFrames : public QObject {
public:
    WindowFrames()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (!quick || !quick->isVisible())
                continue;
            m_counts.insert(quick, 0);
            connect(quick, &QQuickWindow::frameSwapped, this, [this, quick] { ++m_counts[quick]; });
        }
    }
    int windowCount() const { return int(m_counts.size()); }
    // The most frames one window drew, and which.
    std::pair<int, QString> most() const
    {
        std::pair<int, QString> found{0, QString()};
        for (auto count = m_counts.cbegin(); count != m_counts.cend(); ++count) {
            if (count.value() >= found.first)
                found = {count.value(), count.key()->title()};
        }
        return found;
    }

private:
    QHash<QQuickWindow *, int> m_counts;
};

} // namespace

class TestMeditationFrames : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<MeditationServiceFixture> m_fixture;
    std::unique_ptr<PacedAnimationDriver> m_driver;
    std::unique_ptr<AppFeatureActivity> m_activity;
    std::unique_ptr<MeditationWindowController> m_controller;

    MeditationServiceFixture &f() { return *m_fixture; }
    MeditationStore &store() { return *m_fixture->store; }

    // Plays on for `duration` in steps of `step`, drawing whatever asks to be
    // drawn after each step, as the event loop would.
    void play(std::chrono::milliseconds duration, std::chrono::milliseconds step, bool sounding = true)
    {
        for (auto played = 0ms; played < duration; played += step) {
            if (sounding)
                f().output->renderSeconds(std::chrono::duration<double>(step).count());
            f().account.clock.advance(step);
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        m_fixture = std::make_unique<MeditationServiceFixture>(m_dir.path());
        QVERIFY(f().start());
        m_driver = std::make_unique<PacedAnimationDriver>(f().account.clock);
        m_driver->install();
        MeditationAuraItem::setClock(&f().account.clock);
        f().makeStore();
        m_activity = std::make_unique<AppFeatureActivity>(f().account.clock, f().center);
        m_controller = std::make_unique<MeditationWindowController>(store(), *f().manager, *m_activity);
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        MeditationAuraItem::setClock(nullptr);
        m_fixture.reset();
    }

    void noWindowDrawsMoreThan24FramesASecondWhilePlaying()
    {
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().guidances().size() == 5; }));
        store().selectGuidance(store().guidances().at(2));
        m_controller->viewState()->performPrimary();
        QVERIFY(f().settle([&] { return store().phaseKind() == PhaseKind::playable; }));
        QVERIFY(m_controller->viewState()->isPlaying());
        play(1s, 1ms); // the panel settles into playing
        // The sound holds back for a moment: the ring rests while the aura
        // breathes on, and then moves again, out of step with the breath
        // unless both step on one clock.
        play(313ms, 1ms, false);

        const WindowFrames frames;
        QVERIFY(frames.windowCount() > 0);
        play(3s, 1ms);
        const auto [most, window] = frames.most();
        QVERIFY2(most <= 3 * 24, qPrintable(QStringLiteral("the window \"%1\" drew %2 frames a second")
                                                 .arg(window)
                                                 .arg(most / 3.0, 0, 'f', 1)));
        // It does draw: the aura breathes and the ring moves on.
        QVERIFY2(most >= 3 * 3, qPrintable(QString::number(most)));
        m_controller->hide();
    }
};

int main(int argc, char **argv)
{
    // As the program draws: an update request is served on the next turn of
    // the event loop, not after a timer of its own in real time.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    TestMeditationFrames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_meditation_frames.moc"
