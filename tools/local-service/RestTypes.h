#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace hushwend::local {

// One request as the local service received it. `path` is below /app-api.
struct RestRequest {
    QString method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QJsonObject jsonBody() const;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// A reply: an HTTP status with either the {code, msg, data} envelope or a raw body.
struct RestReply {
    int httpStatus = 200;
    std::optional<QByteArray> rawBody; // sent as is when set
    int code = 1;
    QString msg = QStringLiteral("success");
    QJsonValue data = QJsonValue::Null;
    int delayMs = 0;
    // The body's media type when it is not the JSON envelope or plain text.
    QByteArray contentType;

    static RestReply success(const QJsonValue &data = QJsonValue::Null);
    static RestReply failure(int code, const QString &msg);
    static RestReply http(int status, const QByteArray &body = {});
    QByteArray body() const;
};

using RestHandler = std::function<RestReply(const RestRequest &)>;

} // namespace hushwend::local
