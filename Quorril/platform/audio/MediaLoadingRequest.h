#pragma once

#include "AudioStreamError.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace quorril {

// One request of a media player for the bytes of a resource that it cannot
// fetch itself: an optional content-information part and an optional data
// part. The resource answers with respond() and ends it with finishLoading().
class MediaLoadingRequest final : public QObject {
    Q_OBJECT
public:
    struct ContentInformation {
        QString contentType;
        qint64 contentLength = 0;
        bool byteRangeAccessSupported = false;
    };
    struct DataRequest {
        qint64 requestedOffset = 0;
        qint64 requestedLength = 0;
        bool requestsAllDataToEndOfResource = false;
        qint64 currentOffset = 0;
    };

    MediaLoadingRequest(bool wantsContentInformation, std::optional<DataRequest> dataRequest,
                        QObject *parent = nullptr);

    bool hasContentInformationRequest() const { return m_wantsContentInformation; }
    void setContentInformation(const ContentInformation &information);
    const ContentInformation &contentInformation() const { return m_contentInformation; }
    bool hasDataRequest() const { return m_dataRequest.has_value(); }
    const DataRequest &dataRequest() const { return *m_dataRequest; }

    // Hands bytes to the requester; advances the data request's current offset.
    void respond(const QByteArray &data);
    void finishLoading();
    void finishLoading(const AudioStreamError &error);

    bool isFinished() const { return m_finished; }
    const std::optional<AudioStreamError> &error() const { return m_error; }

Q_SIGNALS:
    void dataReceived(const QByteArray &data);
    void contentInformationChanged();
    void finished();

private:
    bool m_wantsContentInformation;
    ContentInformation m_contentInformation;
    std::optional<DataRequest> m_dataRequest;
    bool m_finished = false;
    std::optional<AudioStreamError> m_error;
};

// Serves a media player's loading requests (the resource-loader role).
class MediaResourceLoading {
public:
    virtual ~MediaResourceLoading() = default;
    // Takes the request; true when it will be answered.
    virtual bool shouldWaitForLoadingOfRequestedResource(MediaLoadingRequest *request) = 0;
    // The media player gave up the request; it is forgotten, not answered.
    virtual void didCancelLoadingRequest(MediaLoadingRequest *request) = 0;
};

} // namespace quorril
