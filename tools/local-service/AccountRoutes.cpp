/*
 * Registers the account routes on a LocalService: asking for a code logs it, sending it back signs
 * the address in and returns a token, and the token then unlocks the instance list. Codes, tokens
 * and accounts live in the service's state as JSON objects under three keys, each mapping a name
 * to a value; the helpers read these objects and write them back whole. Account's functions let
 * other routes check a request's "userToken" against the same token map, so a code must be
 * requested before registerAndLogin can succeed.
 */
#include "AccountRoutes.h"

#include "LocalService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace hushwend::local {

namespace {
const QString kCodes = QStringLiteral("account.emailCodes");   // email -> code
const QString kTokens = QStringLiteral("account.tokens");      // token -> email
const QString kAccounts = QStringLiteral("account.registered"); // email -> true

// A missing or non-object entry comes back as an empty object.
QJsonObject stateObject(LocalService &service, const QString &key)
{
    return service.state().value(key).toObject();
}

// The object is a copy, so the changed object is written back under key; its other entries are
// kept.
void setStateValue(LocalService &service, const QString &key, const QString &name, const QJsonValue &value)
{
    QJsonObject object = stateObject(service, key);
    object.insert(name, value);
    service.state().insert(key, object);
}

bool plausibleEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]{2,}$"));
    return pattern.match(email).hasMatch();
}

QJsonArray characterInstances()
{
    return QJsonArray{
        QJsonObject{{"instanceId", "inst-104"}, {"deviceCode", "DEV-104"}, {"machineInstanceName", "Aldric Venn"},
                    {"imei", Account::aldricVennIMEI}, {"serialNumber", "KXRVO104"}},
        QJsonObject{{"instanceId", "inst-108"}, {"deviceCode", "DEV-108"}, {"machineInstanceName", "Corwin Thale"},
                    {"imei", Account::corwinThaleIMEI}, {"serialNumber", "KXRVO108"}},
    };
}
} // namespace

namespace Account {

std::optional<QString> lastEmailCode(LocalService &service, const QString &email)
{
    const QJsonValue code = stateObject(service, kCodes).value(email);
    // Anything but a string, including no entry at all, means there is no code.
    return code.isString() ? std::optional<QString>(code.toString()) : std::nullopt;
}

std::optional<QString> authorizedEmail(LocalService &service, const RestRequest &request)
{
    const QString token = QString::fromUtf8(request.header("userToken"));
    // A missing header and an empty header both end here, without a lookup.
    if (token.isEmpty())
        return std::nullopt;
    const QJsonValue email = stateObject(service, kTokens).value(token);
    return email.isString() ? std::optional<QString>(email.toString()) : std::nullopt;
}

RestReply sessionInvalid()
{
    return RestReply::failure(2227, QStringLiteral("sign-in is no longer valid"));
}

// reply is called only for a known token; otherwise it is not run at all.
RestReply withToken(LocalService &service, const RestRequest &request, const std::function<RestReply()> &reply)
{
    return authorizedEmail(service, request) ? reply() : sessionInvalid();
}

} // namespace Account

// POST /user/sendCodeByEmail?email=..., POST /user/registerAndLogin/email?email=...&code=...,
// GET /user/getAllUserVirtualHdInstanceInfos (needs "userToken"). Tests script
// the service codes 2211, 2212, 2241 and 2244 with scriptReply().
void registerAccountRoutes(LocalService &service)
{
    // Only accounts and tokens are named here; codes are not in the list.
    service.keepState({kAccounts, kTokens});
    service.addRoute("POST", "/user/sendCodeByEmail", [&service](const RestRequest &request) {
        const QString email = request.query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
        if (!plausibleEmail(email))
            return RestReply::failure(2244, QStringLiteral("invalid e-mail address"));
        // bounded() gives 0 to 999999, padded to six digits, so 42 becomes "000042".
        const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
        setStateValue(service, kCodes, email, code);
        Q_EMIT service.logLine(QStringLiteral("e-mail code for %1: %2").arg(email, code));
        return RestReply::success(QJsonObject{{"alvieSeconds", 300}, {"retrySeconds", 90}});
    });

    service.addRoute("POST", "/user/registerAndLogin/email", [&service](const RestRequest &request) {
        const QString email = request.query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
        const QString code = request.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        const auto expected = Account::lastEmailCode(service, email);
        // An address that never asked for a code gets the same "code expired" answer as one whose
        // code was already used.
        if (!expected)
            return RestReply::failure(2211, QStringLiteral("code expired"));
        if (code != *expected)
            return RestReply::failure(2212, QStringLiteral("code incorrect"));
        // The code is removed only after it matched, so a wrong guess leaves it usable for another
        // try.
        QJsonObject codes = stateObject(service, kCodes);
        codes.remove(email);
        service.state().insert(kCodes, codes);
        // register is true only the first time this address signs in.
        const bool registered = !stateObject(service, kAccounts).contains(email);
        setStateValue(service, kAccounts, email, true);
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Each sign-in adds a new token; earlier tokens are not removed here.
        setStateValue(service, kTokens, token, email);
        service.saveState();
        return RestReply::success(QJsonObject{{"token", token}, {"register", registered}});
    });

    service.addRoute("GET", "/user/getAllUserVirtualHdInstanceInfos", [&service](const RestRequest &request) {
        // Same check as withToken, written out; any valid token gets the same two instances.
        if (!Account::authorizedEmail(service, request))
            return Account::sessionInvalid();
        return RestReply::success(characterInstances());
    });
}

} // namespace hushwend::local
