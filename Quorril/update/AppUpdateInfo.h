#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace quorril {

// The version service's record of a release.
struct AppUpdateInfo {
    QString version;
    std::optional<QUrl> link;
    QString content;
    bool isUpdate = false;
    bool isForceUpdate = false;

    static AppUpdateInfo noUpdate() { return {}; }

    // An update flag, an allowed link and a version newer than the running one.
    bool isValidUpdate() const;
    // https anywhere; plain http only from a loopback host (the local stand-in service).
    static bool isAllowedLink(const QUrl &url);

    // Lenient per key (absent or null gives the empty value); a wrong JSON type
    // or a link that does not parse fails the whole record.
    static std::optional<AppUpdateInfo> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    static std::optional<AppUpdateInfo> fromJsonData(const QByteArray &data);
    QByteArray toJsonData() const;

    bool operator==(const AppUpdateInfo &) const = default;
};

} // namespace quorril
