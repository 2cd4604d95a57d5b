#pragma once

#include "AccountRoutes.h"
#include "LocalService.h"
#include "AwaitResult.h"
#include "TestSupport.h"
#include "ManualClock.h"
#include "service/AuthenticationManager.h"

#include <QTest>
#include <memory>

namespace hushwend::test {

// A local service on loopback and account managers that talk to it, keeping
// their session file under `baseDirectory` with a fixed machine identity.
// Header-only: link hushwend_localservice and quorril_service.
class SignedInAccount {
public:
    static constexpr char machineIdentity[] = "test-machine-identity";

    explicit SignedInAccount(QString baseDirectory)
        : m_baseDirectory(std::move(baseDirectory))
    {
    }

    bool start() { return service.start(); }

    quorril::AuthenticationManager::Options options()
    {
        quorril::AuthenticationManager::Options options;
        options.session.baseDirectory = m_baseDirectory;
        options.session.deviceIdentifier = QString::fromLatin1(machineIdentity);
        options.baseUrl = service.restBaseUrl();
        options.clock = &clock;
        return options;
    }

    std::unique_ptr<quorril::AuthenticationManager> makeManager()
    {
        return std::make_unique<quorril::AuthenticationManager>(options());
    }

    // Requests a code, reads it from the service and signs in.
    quorril::AuthenticationLoginResult signIn(quorril::AuthenticationManager &manager,
                                              const QString &email = QStringLiteral("sage@example.com"))
    {
        awaitResult(manager.sendOTP(email));
        const auto code = local::Account::lastEmailCode(service, email);
        if (!code)
            qFatal("the local service mailed no code");
        return awaitResult(manager.login(email, *code));
    }

    local::LocalService service;
    quorril::ManualClock clock;

private:
    QString m_baseDirectory;
};

} // namespace hushwend::test
