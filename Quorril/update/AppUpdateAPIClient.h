#pragma once

#include "AppUpdateChecking.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace quorril {

// GET <REST base>/config/getVersion. Works signed in or not: it sends no token.
class AppUpdateAPIClient final : public AppUpdateChecking {
public:
    // A version record is a few hundred bytes; a longer reply is no answer of the service.
    static constexpr qint64 maximumBodySize = 1 << 20;

    explicit AppUpdateAPIClient(QUrl baseURL);

    QCoro::Task<AppUpdateInfo> check(QString currentVersion) override;

    QNetworkRequest makeRequest(const QString &currentVersion) const;
    // Throws AppUpdateError for a reply that is not a version record.
    static AppUpdateInfo decodeResponse(const QByteArray &body);

private:
    QUrl m_baseURL;
    QNetworkAccessManager m_network;
};

} // namespace quorril
