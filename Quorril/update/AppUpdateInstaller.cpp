/*
 * Downloads, unpacks, verifies and recovers update packages inside private workspaces. download()
 * creates a workspace, writes recovery metadata and then has fetch() stream the package into it
 * with stall, deadline and rate limits. prepare() unpacks and verifies it on a worker thread.
 * recoverPendingUpdate() clears interrupted swaps and then re-prepares a workspace left by an
 * earlier run. The shared m_alive flag lets each coroutine notice, after every await, that the
 * installer was destroyed; the tasks then stop without touching its members. m_activeReply lets
 * the destructor abort a download in flight.
 */
#include "AppUpdateInstaller.h"

#include "AppUpdateFiles.h"
#include "AppUpdateHandOver.h"
#include "AppUpdateManifest.h"
#include "AppUpdateWorkspaces.h"
#include "AppVersion.h"
#include "foundation/BoundedReplyReader.h"
#include "foundation/Clock.h"
#include "foundation/PrivateFiles.h"
#include "foundation/SignalWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>

namespace quorril {

using Kind = AppUpdateError::Kind;
namespace Workspaces = AppUpdateWorkspaces;

namespace {

constexpr qint64 progressIntervalMs = 250;

QString inWorkspace(const QString &workspace, const char *name)
{
    return workspace + QLatin1Char('/') + QLatin1String(name);
}

// Stored as {"update": record} so that recovery can read the offer back after a restart.
QByteArray recoveryMetadata(const AppUpdateInfo &update)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("update"), update.toJson()}}).toJson(QJsonDocument::Compact);
}

// Reads at most 1 MiB. Unparsable JSON gives an empty object, and so no record.
std::optional<AppUpdateInfo> readRecoveryMetadata(const QString &workspace)
{
    const QString path = inWorkspace(workspace, Workspaces::metadataFileName);
    QFile file(path);
    if (!Workspaces::isOwnedAndPrivate(path, false) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 20));
    const QJsonValue update = document.object().value(QStringLiteral("update"));
    return update.isObject() ? AppUpdateInfo::fromJson(update.toObject()) : std::nullopt;
}

} // namespace

AppUpdateInstaller::AppUpdateInstaller(Configuration configuration, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_clock(clock)
{
    if (m_configuration.workspaceRoot.isEmpty())
        m_configuration.workspaceRoot = PrivateFiles::temporaryDirectory();
    if (m_configuration.publicKey.isEmpty())
        m_configuration.publicKey = AppUpdateSignature::pinnedPublicKey();
    // Packages come from wherever the service points; they get no cookies or credentials.
    m_network.setCookieJar(nullptr);
    // A redirect is followed only once redirectAllowed is emitted for it; see the redirected
    // handler in fetch().
    m_network.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

AppUpdateInstaller::~AppUpdateInstaller()
{
    // A download in flight ends now, and its task touches nothing of ours afterwards.
    *m_alive = false;
    // The task's continuation still runs after the abort, and it then finds the alive flag false.
    if (m_activeReply)
        m_activeReply->abort();
}


// The metadata is written before the download, and any failure removes the whole workspace, so an
// error leaves nothing behind. Every error here is invalidDownload.
QCoro::Task<DownloadedAppUpdate> AppUpdateInstaller::download(AppUpdateInfo update, AppUpdateDownloadProgress onProgress)
{
    if (!update.link || !AppUpdateInfo::isAllowedLink(*update.link))
        throw AppUpdateError{Kind::invalidDownload};
    const QString workspace = Workspaces::create(m_configuration.workspaceRoot);
    if (workspace.isEmpty())
        throw AppUpdateError{Kind::invalidDownload};
    if (!PrivateFiles::writeAtomically(inWorkspace(workspace, Workspaces::metadataFileName), recoveryMetadata(update))) {
        Workspaces::remove(workspace);
        throw AppUpdateError{Kind::invalidDownload};
    }
    const QString archive = inWorkspace(workspace, Workspaces::archiveFileName);
    try {
        co_await fetch(*update.link, archive, std::move(onProgress));
    } catch (const AppUpdateError &) {
        Workspaces::remove(workspace);
        throw;
    }
    co_return DownloadedAppUpdate{archive, workspace};
}

QCoro::Task<void> AppUpdateInstaller::fetch(QUrl url, QString destination, AppUpdateDownloadProgress onProgress)
{
    const AppUpdateError invalid{Kind::invalidDownload};
    const std::shared_ptr<bool> alive = m_alive;
    // Written under a temporary name, so that an interrupted transfer never looks like a package.
    QFile part(destination + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw invalid;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network.get(request);
    m_activeReply = reply;
    // The sink reports a short write, such as on a full disk, as false.
    auto *body = new BoundedReplyReader(reply, m_configuration.maxDownloadBytes,
                                        [&part](QByteArrayView piece) {
                                            return part.write(piece.data(), piece.size()) == piece.size();
                                        });

    bool failed = false;
    // Aborted once the reply's current signal is over: aborting inside one reports the error twice.
    auto fail = [&failed, reply] {
        failed = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // The timers belong to the reply and go away with it.
    ClockTimer *stall = m_clock.createTimer(reply);
    stall->setSingleShot(true);
    ClockTimer *deadline = m_clock.createTimer(reply);
    deadline->setSingleShot(true);
    connect(stall, &ClockTimer::timeout, reply, fail);
    connect(deadline, &ClockTimer::timeout, reply, fail);
    const std::chrono::milliseconds stallTimeout = m_configuration.stallTimeout;
    stall->start(stallTimeout);
    deadline->start(m_configuration.downloadTimeout);

    // The final URL is checked again after the transfer, since a redirect chain ends at
    // reply->url().
    connect(reply, &QNetworkReply::redirected, reply, [reply, fail](const QUrl &target) {
        if (AppUpdateInfo::isAllowedLink(target))
            Q_EMIT reply->redirectAllowed();
        else
            fail();
    });
    // Every piece resets the stall timer, so a body trickling in a byte at a time
    // would hold on until the deadline: once data flows, each window must bring a
    // minimum.
    ClockTimer *rate = m_clock.createTimer(reply);
    qint64 windowStartBytes = 0;
    const qint64 minimumBytesPerWindow = m_configuration.minimumBytesPerWindow;
    connect(rate, &ClockTimer::timeout, reply, [&, body, minimumBytesPerWindow] {
        // For example, with a minimum of 1000 bytes per window, a window starting at 5000 received
        // bytes that ends at 5600 has brought 600 and fails the download.
        if (body->received() - windowStartBytes < minimumBytesPerWindow)
            fail();
        windowStartBytes = body->received();
    });
    // A few progress reports a second, however fast the pieces come.
    Clock &clock = m_clock;
    QDateTime lastReport;
    qint64 reportedBytes = 0;
    const std::chrono::milliseconds rateWindow = m_configuration.rateWindow;
    // The handler captures the coroutine's locals by reference. That holds only because every
    // connection is cut below before the frame resumes past the await.
    connect(body, &BoundedReplyReader::progress, reply, [&, stallTimeout, rateWindow](qint64 received, qint64 total) {
        stall->start(stallTimeout);
        if (!rate->isActive()) {
            windowStartBytes = received;
            rate->start(rateWindow);
        }
        const QDateTime now = clock.now();
        // With a 250 ms interval, pieces at 0, 100 and 260 ms are reported at 0 and 260 only.
        if (onProgress && (!lastReport.isValid() || lastReport.msecsTo(now) >= progressIntervalMs)) {
            lastReport = now;
            reportedBytes = received;
            onProgress(received, total);
        }
    });

    const QPointer<QNetworkReply> watched(reply);
    co_await emittedOrGone(reply, &QNetworkReply::finished);
    // The installer went away and its network manager took the reply along.
    if (!watched) {
        part.remove();
        throw invalid;
    }
    // Nothing may reach this task's locals once it goes on.
    stall->stop();
    deadline->stop();
    rate->stop();
    QObject::disconnect(stall, nullptr, reply, nullptr);
    QObject::disconnect(deadline, nullptr, reply, nullptr);
    QObject::disconnect(rate, nullptr, reply, nullptr);
    QObject::disconnect(body, nullptr, reply, nullptr);
    QObject::disconnect(reply, nullptr, reply, nullptr);
    body->drain();
    // Deleted later, so the reply can still be read below.
    reply->deleteLater();
    // After the installer is gone, m_activeReply belongs to freed memory and must not be touched.
    if (!*alive)
        throw invalid;
    m_activeReply = nullptr;
    const qint64 received = body->received();
    const qint64 total = body->announced();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A total below zero means no length was announced. Otherwise every byte must have come:
    // announced 1000 and received 900 is incomplete.
    const bool complete = !failed && !body->stopped() && reply->error() == QNetworkReply::NoError && status >= 200
        && status <= 299 && AppUpdateInfo::isAllowedLink(reply->url()) && (total < 0 || received == total);
    if (!complete || !part.flush()) {
        part.remove();
        throw invalid;
    }
    // Sends the final count when throttling skipped it.
    if (onProgress && reportedBytes != received)
        onProgress(received, total);
    part.close();
    // The archive gets its final name only after being flushed and closed complete.
    if (!part.rename(destination))
        throw invalid;
}

QCoro::Task<PreparedAppUpdate> AppUpdateInstaller::prepare(DownloadedAppUpdate downloaded, QString expectedVersion)
{
    const std::shared_ptr<bool> alive = m_alive;
    const AppUpdatePackage::Expectation expectation{m_configuration.identifier, expectedVersion,
                                                    AppVersion::current(), m_configuration.publicKey};
    const AppUpdatePackage::Limits limits = m_configuration.unpackLimits;
    using Outcome = std::variant<QString, AppUpdateError>;
    // The job captures copies only, so it touches nothing of the installer while it runs on the
    // worker.
    auto job = [downloaded, expectation, limits]() -> Outcome {
        const QString expanded = inWorkspace(downloaded.workspacePath, Workspaces::expandedFolderName);
        // The folder is owner-only (0700) before anything is unpacked into it.
        if (!QDir().mkpath(expanded) || !QFile::setPermissions(expanded, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                         | QFileDevice::ExeOwner))
            return AppUpdateError{Kind::invalidArchive};
        if (const std::optional<AppUpdateError> error = AppUpdatePackage::unpack(downloaded.archivePath, expanded, limits))
            return *error;
        const QStringList folders = AppUpdatePackage::applicationFolders(expanded);
        // The package must hold exactly one application folder; none or several are refused.
        if (folders.size() != 1)
            return AppUpdateError{Kind::invalidApplication};
        if (const std::optional<AppUpdateError> error = AppUpdatePackage::verifyApplication(folders.first(), expectation))
            return *error;
        return folders.first();
    };
    QFuture<Outcome> future = m_worker.run(std::move(job));
    const Outcome outcome = co_await future;
    // A failed preparation removes its workspace, which recoverPendingUpdate() relies on.
    if (const auto *error = std::get_if<AppUpdateError>(&outcome)) {
        Workspaces::remove(downloaded.workspacePath);
        throw *error;
    }
    if (!*alive)
        throw AppUpdateError{Kind::invalidArchive};
    co_return PreparedAppUpdate{std::get<QString>(outcome), downloaded.workspacePath};
}

QCoro::Task<std::optional<RecoveredAppUpdate>> AppUpdateInstaller::recoverPendingUpdate(std::optional<QString> expectedVersion)
{
    const std::shared_ptr<bool> alive = m_alive;
    // An install stopped half-way (a crash, a power cut) left its staging or backup folder
    // beside the install folder; this program started from there, so it is whole.
    const QString configuredFolder = m_configuration.installFolder;
    auto tidy = [configuredFolder] {
        // A configured folder is cleaned first, so the parent derived from it is the real one.
        AppUpdateHandOver::removeInterruptedSwaps(configuredFolder.isEmpty() ? runningInstallFolder()
                                                                             : QDir::cleanPath(configuredFolder));
    };
    QFuture<void> tidied = m_worker.run(std::move(tidy));
    co_await tidied;
    if (!*alive)
        co_return std::nullopt;
    // Each pending workspace is tried in order; the first one that prepares wins.
    const QStringList workspaces = Workspaces::pending(m_configuration.workspaceRoot);
    for (const QString &workspace : workspaces) {
        const std::optional<AppUpdateInfo> info = readRecoveryMetadata(workspace);
        const QString archive = inWorkspace(workspace, Workspaces::archiveFileName);
        // The same tests as isValidUpdate(), plus the caller's expected version and a private,
        // non-empty archive.
        const bool usable = info && info->isUpdate && info->link && AppUpdateInfo::isAllowedLink(*info->link)
            && AppVersion::compare(info->version, AppVersion::current()) > 0
            && (!expectedVersion || info->version == *expectedVersion) && Workspaces::isOwnedAndPrivate(archive, false)
            && QFileInfo(archive).size() > 0;
        if (!usable) {
            Workspaces::remove(workspace);
            continue;
        }
        // Unpacking starts clean.
        AppUpdateFiles::removeTree(inWorkspace(workspace, Workspaces::expandedFolderName));
        std::optional<PreparedAppUpdate> prepared;
        const DownloadedAppUpdate downloaded{archive, workspace};
        try {
            prepared = co_await prepare(downloaded, info->version);
        } catch (const AppUpdateError &) {
            // prepare() has removed the workspace; the next one may still do.
        }
        if (!*alive)
            co_return std::nullopt;
        if (!prepared)
            continue;
        // Once one succeeds, the remaining workspaces are removed; earlier failures already
        // removed their own.
        for (const QString &other : workspaces)
            if (other != workspace)
                Workspaces::remove(other);
        co_return RecoveredAppUpdate{*info, *prepared};
    }
    // Reached when no workspace prepared; none of them is kept.
    co_return std::nullopt;
}

} // namespace quorril
