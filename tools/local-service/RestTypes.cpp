/*
 * Builds the JSON view of a request body and serializes a reply, either as its raw body or as the
 * {code, msg, data} envelope.
 */
#include "RestTypes.h"

#include <QJsonDocument>

namespace hushwend::local {

QJsonObject RestRequest::jsonBody() const
{
    // A body that is not valid JSON, or whose top level is not an object, yields an empty object.
    return QJsonDocument::fromJson(body).object();
}

RestReply RestReply::success(const QJsonValue &data)
{
    RestReply reply;
    reply.data = data;
    return reply;
}

RestReply RestReply::failure(int code, const QString &msg)
{
    RestReply reply;
    reply.code = code;
    reply.msg = msg;
    return reply;
}

RestReply RestReply::http(int status, const QByteArray &body)
{
    RestReply reply;
    reply.httpStatus = status;
    reply.rawBody = body;
    return reply;
}

QByteArray RestReply::body() const
{
    // A raw body takes precedence over code, msg and data.
    if (rawBody)
        return *rawBody;
    QJsonObject envelope{{"code", code}, {"msg", msg}};
    // data defaults to null, so the envelope carries "data": null unless the caller stored an
    // undefined value.
    if (!data.isUndefined())
        envelope.insert("data", data);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

} // namespace hushwend::local
