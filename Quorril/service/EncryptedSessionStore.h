#pragma once

#include "AccountRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

namespace quorril {

class Preferences;

// The signed-in session as it is kept on disk.
struct PersistedAuthenticationSession {
    QString token;
    QString email;
    QDateTime loginDate; // seconds since 2001-01-01 UTC in the file
    QList<VirtualCharacterInfo> virtualCharacterInfos;

    QJsonObject toJson() const;
    // All four keys are required; any missing or wrongly typed key gives none.
    static std::optional<PersistedAuthenticationSession> fromJson(const QJsonObject &object);
    bool operator==(const PersistedAuthenticationSession &other) const = default;
};

// The session file "authentication-session.v1.enc": "QMR1", a fresh 12-byte
// nonce, the AES-256-GCM ciphertext of the JSON session and its 16-byte tag,
// with the 4 header bytes as additional authenticated data. The key is the
// SHA-256 of the key material followed by the machine identity, so a copy of
// the file does not open on another machine. Safe to use from several threads.
class EncryptedSessionStore {
public:
    static constexpr char keyMaterialPreferenceKey[] = "hushwend.sessionKeyMaterial";
    static constexpr char fileName[] = "authentication-session.v1.enc";
    static QByteArray envelopeHeader();
    static QString defaultKeyMaterial();

    struct Options {
        std::optional<QString> baseDirectory;    // default: ~/.local/share
        std::optional<QString> deviceIdentifier; // default: machineIdentity()
        std::optional<QString> keyMaterial;      // default: the preference, else defaultKeyMaterial()
    };

    EncryptedSessionStore();
    explicit EncryptedSessionStore(const Options &options);

    QString directoryPath() const { return m_directoryPath; }
    QString filePath() const { return m_filePath; }

    // Why load() found no session.
    enum class LoadStatus {
        loaded,
        missing,
        // Foreign, damaged, wrongly keyed, or holding no valid session.
        unreadable,
        // The crypto library could not run AES-GCM (its provider or
        // configuration is broken): the file may be fine and must be kept.
        cryptoUnavailable,
    };
    struct Loaded {
        LoadStatus status = LoadStatus::missing;
        std::optional<PersistedAuthenticationSession> session;
    };

    // None for a missing, foreign, damaged or wrongly keyed file, and when
    // the crypto library fails; never changes the file.
    std::optional<PersistedAuthenticationSession> load() const;
    // The same, saying why there is no session.
    Loaded loadWithStatus() const;
    // Throws AuthenticationStorageError.
    void save(const PersistedAuthenticationSession &session);
    // A missing file is no failure; throws AuthenticationStorageError when removal fails.
    void deleteSession();

    // /etc/machine-id, then /var/lib/dbus/machine-id, then "<login>|<host name>".
    static QString machineIdentity();
    static QString applicationIdentifier();
    static QByteArray deriveKey(const QString &keyMaterial, const QString &deviceIdentifier);

    // Pure sealing, exposed for tests: header + nonce + ciphertext + tag.
    static std::optional<QByteArray> seal(const QByteArray &plaintext, const QByteArray &key);
    // None for a file that does not open; `cryptoUnavailable` tells whether
    // that was the crypto library's failure rather than the file's.
    static std::optional<QByteArray> open(const QByteArray &file, const QByteArray &key,
                                          bool *cryptoUnavailable = nullptr);

private:
    QString m_directoryPath;
    QString m_filePath;
    QByteArray m_encryptionKey;
    mutable std::mutex m_lock;
};

} // namespace quorril
