#pragma once

#include "AccountRoutes.h"
#include "FakePcmOutput.h"
#include "MusicMedia.h"
#include "SignedInAccount.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "common/AppFeatureActivity.h"
#include "music/MusicPlayerStore.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace hushwend::test {

// A signed-in account on the local service, feature activity of its own and
// a music store scoped to corwinThale's device, its players writing into fake outputs and its
// waits on a manual clock. The service's media go out only when released.
struct MusicStoreFixture {
    static constexpr quorril::PetCharacter character = quorril::PetCharacter::corwinThale;

    explicit MusicStoreFixture(bool fakeOutputs = true) : account(dir.path())
    {
        QVERIFY(account.start());
        manager = account.makeManager();
        account.signIn(*manager);
        media().setPaceFactor(0);
        if (fakeOutputs) {
            options.outputFactory = [this](int rate) {
                auto output = std::make_unique<FakePcmOutput>(rate);
                outputs << output.get();
                return output;
            };
        }
        options.clock = &account.clock;
    }

    local::MusicMedia &media() { return local::MusicMedia::of(account.service); }
    static QString imei() { return QString::fromLatin1(local::Account::corwinThaleIMEI); }

    quorril::MusicPlayerStore &makeStore()
    {
        store = std::make_unique<quorril::MusicPlayerStore>(*manager, defaults, options);
        store->selectDeviceIMEI(imei());
        return *store;
    }

    // Lets the store's 200 ms checks run until `done` holds (at most `steps` times).
    template <typename Condition>
    bool advanceUntil(Condition done, int steps = 100)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            account.clock.advance(std::chrono::milliseconds(200));
            QTest::qWait(5);
        }
        return done();
    }

    FakePcmOutput *lastOutput() const { return outputs.isEmpty() ? nullptr : outputs.last().data(); }
    int musicRequests() const
    {
        return int(account.service.receivedRequests(QStringLiteral("/ai/agent/skipToNextMusicAndPlay")).size());
    }

    QTemporaryDir dir;
    SignedInAccount account;
    std::unique_ptr<quorril::AuthenticationManager> manager;
    quorril::Preferences defaults{QString()};
    quorril::MusicPlayerStore::Options options;
    QList<QPointer<FakePcmOutput>> outputs;
    quorril::NotificationCenter center;
    quorril::AppFeatureActivity activity{account.clock, center};
    std::unique_ptr<quorril::MusicPlayerStore> store;
};

} // namespace hushwend::test
