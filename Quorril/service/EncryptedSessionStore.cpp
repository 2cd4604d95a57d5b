/*
 * Keeps the signed-in session as one encrypted file in a data folder named by the application
 * identifier. The key is the SHA-256 of a key material string and a machine identity, computed
 * once in the constructor. save turns the session into compact JSON, seals it with AES-256-GCM as
 * header, nonce, ciphertext and tag, writes it atomically and restricts its permissions.
 * loadWithStatus reverses these steps and reports whether the file was missing, unreadable,
 * unopenable for lack of cipher support, or loaded. A mutex serializes load, save and delete.
 */
#include "EncryptedSessionStore.h"

#include "AppAPIError.h"
#include "ServiceLog.h"
#include "ServiceJson.h"
#include "foundation/JsonCoding.h"
#include "foundation/Preferences.h"
#include "foundation/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace quorril {

namespace {
// GCM nonce length; open reads exactly this many bytes after the header.
constexpr int kNonceSize = 12;
// Full 16-byte GCM tag, stored as the last bytes of the file.
constexpr int kTagSize = 16;
// Logs the failed step with its path, then throws AuthenticationStorageError, which messageKey
// turns into the local storage text.
[[noreturn]] void failStorage(const char *what, const QString &path)
{
    qCWarning(lcService).noquote() << what << path;
    throw AuthenticationStorageError();
}

// Used as the folder name when the application has no desktop file name.
const QString kFallbackApplicationIdentifier = QStringLiteral("com.hushwend.Hushwend");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Returns an empty string when the file cannot be opened, so machineIdentity moves on to the next
// source.
QString readMachineId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString loginName()
{
    // Prefers the account of the effective user id; the USER variable is used when no entry or
    // name is found.
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}
} // namespace

QJsonObject PersistedAuthenticationSession::toJson() const
{
    QJsonArray infos;
    for (const auto &info : virtualCharacterInfos)
        infos.append(info.toJson());
    // loginDate is stored as seconds from the Json reference date and read back by
    // fromReferenceSeconds.
    return {{QStringLiteral("token"), token},
            {QStringLiteral("email"), email},
            {QStringLiteral("loginDate"), Json::toReferenceSeconds(loginDate)},
            {QStringLiteral("virtualCharacterInfos"), infos}};
}

std::optional<PersistedAuthenticationSession> PersistedAuthenticationSession::fromJson(const QJsonObject &object)
{
    Json::Reader reader(object);
    PersistedAuthenticationSession session;
    session.token = reader.requireString(QStringLiteral("token"));
    session.email = reader.requireString(QStringLiteral("email"));
    // Token and email are required strings. A missing or non-numeric loginDate, an unconvertible
    // date, or a bad character list makes the whole session invalid rather than partly filled.
    const auto seconds = reader.number(QStringLiteral("loginDate"));
    if (reader.failed() || !seconds)
        return std::nullopt;
    const auto loginDate = Json::fromReferenceSeconds(*seconds);
    if (!loginDate)
        return std::nullopt;
    session.loginDate = *loginDate;
    if (!decodeList(object.value(QStringLiteral("virtualCharacterInfos")), session.virtualCharacterInfos))
        return std::nullopt;
    return session;
}

// Four bytes that start every sealed file. They are also fed to GCM as authenticated data, so
// changing them makes the tag check fail.
QByteArray EncryptedSessionStore::envelopeHeader()
{
    return QByteArrayLiteral("QMR1");
}

QString EncryptedSessionStore::defaultKeyMaterial()
{
    return QStringLiteral("com.hushwend.quorril.authentication-session.keys|");
}

QString EncryptedSessionStore::applicationIdentifier()
{
    const QString fromDesktop = QGuiApplication::desktopFileName();
    return fromDesktop.isEmpty() ? kFallbackApplicationIdentifier : fromDesktop;
}

QString EncryptedSessionStore::machineIdentity()
{
    // The first readable, non-empty machine id file wins. Only when both are missing or empty does
    // the identity fall back to the login name and host name joined by '|'.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const QString id = readMachineId(QString::fromLatin1(path));
        if (!id.isEmpty())
            return id;
    }
    return loginName() + QLatin1Char('|') + QHostInfo::localHostName();
}

// Hashes the material and identity, concatenated as UTF-8, into exactly the 32 bytes that seal and
// open require.
QByteArray EncryptedSessionStore::deriveKey(const QString &keyMaterial, const QString &deviceIdentifier)
{
    // Qt's SHA-256: OpenSSL's loads its configuration and providers, which a
    // start with no stored session has no other use for.
    return QCryptographicHash::hash((keyMaterial + deviceIdentifier).toUtf8(), QCryptographicHash::Sha256);
}

EncryptedSessionStore::EncryptedSessionStore()
    : EncryptedSessionStore(Options{})
{
}

EncryptedSessionStore::EncryptedSessionStore(const Options &options)
{
    // Base folder: the option if given, else the generic data location, else ~/.local/share when
    // that location is empty. The file lives in a subfolder named by applicationIdentifier.
    const QString base = options.baseDirectory.value_or(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    m_directoryPath = QDir(base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base)
                          .filePath(applicationIdentifier());
    m_filePath = QDir(m_directoryPath).filePath(QString::fromLatin1(fileName));
    // An empty option or preference falls back to the default material, and the device identity
    // defaults to machineIdentity, so the same machine derives the same key on every run.
    QString material = options.keyMaterial.value_or(
        Preferences::standard().string(QString::fromLatin1(keyMaterialPreferenceKey)));
    if (material.isEmpty())
        material = defaultKeyMaterial();
    m_encryptionKey = deriveKey(material, options.deviceIdentifier.value_or(machineIdentity()));
}

std::optional<QByteArray> EncryptedSessionStore::seal(const QByteArray &plaintext, const QByteArray &key)
{
    // A key of any other length is refused, since AES-256 needs 32 bytes.
    if (key.size() != 32)
        return std::nullopt;
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    // A fresh random nonce is drawn for each save; if no random bytes are available the result is
    // nullopt, which save reports as an encryption failure.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize) != 1)
        return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const QByteArray header = envelopeHeader();
    // GCM is a stream mode, so the ciphertext is exactly as long as the plaintext and the final
    // call adds no bytes.
    QByteArray ciphertext(plaintext.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // Each step runs only if the previous one succeeded. The header goes in with a null output as
    // additional authenticated data, before the plaintext.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1
        && EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(header), int(header.size())) == 1
        && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(ciphertext.data()), &length,
                             bytes(plaintext), int(plaintext.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(ciphertext.data()) + length,
                               &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok)
        return std::nullopt;
    // Layout is a 4-byte header, 12-byte nonce, ciphertext and 16-byte tag; e.g. 100 bytes of JSON
    // give a 132-byte file.
    return header + nonce + ciphertext + tag;
}

std::optional<QByteArray> EncryptedSessionStore::open(const QByteArray &file, const QByteArray &key,
                                                      bool *cryptoUnavailable)
{
    if (cryptoUnavailable)
        *cryptoUnavailable = false;
    const QByteArray header = envelopeHeader();
    // Rejects a wrong key size, a foreign header, or a file shorter than header, nonce and tag
    // together (32 bytes). Exactly 32 bytes means an empty ciphertext.
    if (key.size() != 32 || !file.startsWith(header) || file.size() < header.size() + kNonceSize + kTagSize)
        return std::nullopt;
    const QByteArray nonce = file.mid(header.size(), kNonceSize);
    // The ciphertext is everything between the nonce and the last 16 bytes.
    const QByteArray ciphertext = file.mid(header.size() + kNonceSize, file.size() - header.size() - kNonceSize - kTagSize);
    QByteArray tag = file.right(kTagSize);
    // Setting the cipher up depends on the library alone: a failure there says nothing about the file.
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const bool ready = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1;
    // cryptoUnavailable lets loadWithStatus keep the file instead of treating it as corrupt.
    if (!ready) {
        if (cryptoUnavailable)
            *cryptoUnavailable = true;
        return std::nullopt;
    }
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The tag is set after the data and checked by DecryptFinal. A wrong key or an altered header,
    // nonce, ciphertext or tag all end here as the same nullopt.
    const bool ok = EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(header), int(header.size())) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plaintext.data()), &length,
                             bytes(ciphertext), int(ciphertext.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plaintext.data()) + length,
                               &finalLength) == 1;
    if (!ok)
        return std::nullopt;
    return plaintext;
}

std::optional<PersistedAuthenticationSession> EncryptedSessionStore::load() const
{
    return loadWithStatus().session;
}

EncryptedSessionStore::Loaded EncryptedSessionStore::loadWithStatus() const
{
    std::lock_guard guard(m_lock);
    // A dangling symlink counts as present, so it goes on to be read and is reported unreadable
    // rather than missing.
    if (!QFileInfo::exists(m_filePath) && !QFileInfo(m_filePath).isSymLink())
        return {LoadStatus::missing, std::nullopt};
    // A session of a few characters is a few kilobytes; anything else is not ours.
    constexpr qint64 maximumFileSize = 1024 * 1024;
    // A failed read is logged and reported as unreadable, not missing.
    const auto sealed = PrivateFiles::readRegularFile(m_filePath, maximumFileSize);
    if (!sealed) {
        qCWarning(lcService).noquote() << "session file is not a small regular file:" << m_filePath;
        return {LoadStatus::unreadable, std::nullopt};
    }
    bool cryptoUnavailable = false;
    const auto plaintext = open(*sealed, m_encryptionKey, &cryptoUnavailable);
    // Checked before the plaintext, so a cipher setup failure is not mistaken for a bad file.
    if (cryptoUnavailable) {
        qCCritical(lcService).noquote() << "the crypto library cannot run AES-256-GCM; the session file is kept:"
                                        << m_filePath;
        return {LoadStatus::cryptoUnavailable, std::nullopt};
    }
    if (!plaintext) {
        qCWarning(lcService).noquote() << "session file does not open with this machine's key:" << m_filePath;
        return {LoadStatus::unreadable, std::nullopt};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*plaintext, &error);
    std::optional<PersistedAuthenticationSession> session;
    // A parse error, a non-object document and a fromJson rejection all end as unreadable.
    if (error.error == QJsonParseError::NoError && document.isObject())
        session = PersistedAuthenticationSession::fromJson(document.object());
    if (!session) {
        qCWarning(lcService).noquote() << "session file holds no valid session:" << m_filePath;
        return {LoadStatus::unreadable, std::nullopt};
    }
    return {LoadStatus::loaded, session};
}

void EncryptedSessionStore::save(const PersistedAuthenticationSession &session)
{
    std::lock_guard guard(m_lock);
    // The folder is created before sealing; each failed step logs and then throws
    // AuthenticationStorageError.
    if (!PrivateFiles::makePrivateDirectory(m_directoryPath))
        failStorage("cannot create the session folder", m_directoryPath);
    const QByteArray json = QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
    const auto sealed = seal(json, m_encryptionKey);
    if (!sealed)
        failStorage("cannot encrypt the session for", m_filePath);
    if (!PrivateFiles::writeAtomically(m_filePath, *sealed))
        failStorage("cannot write the session file", m_filePath);
    // Owner read and write only, applied again after every write.
    if (!QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        failStorage("cannot make the session file private", m_filePath);
}

void EncryptedSessionStore::deleteSession()
{
    std::lock_guard guard(m_lock);
    // A missing file is not an error; only a failed removal throws.
    if (!QFile::exists(m_filePath))
        return;
    if (!QFile::remove(m_filePath))
        failStorage("cannot remove the session file", m_filePath);
}

} // namespace quorril
