#pragma once

#include "AppLanguage.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace quorril {

class Preferences;

// The language that views show, following "quorril.language" live: "chinese"
// shows Chinese, any other stored text English, and while nothing is stored
// AppLanguage::initial() decides. Views reach the texts through the Texts
// singleton, whose bindings re-evaluate when `language` changes.
class LanguageSetting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ languageRawValue NOTIFY languageChanged)
    Q_PROPERTY(bool chinese READ isChinese NOTIFY languageChanged)
public:
    using PreferredLanguages = std::function<QStringList()>;

    explicit LanguageSetting(
        Preferences &preferences, PreferredLanguages preferredLanguages = {}, QObject *parent = nullptr);
    static LanguageSetting *create(QQmlEngine *, QJSEngine *);

    AppLanguage language() const { return m_language; }
    QString languageRawValue() const { return m_language.rawValue(); }
    bool isChinese() const { return m_language == AppLanguage::chinese; }

    // Stores the user's choice (a raw value) as the menus do.
    Q_INVOKABLE void choose(const QString &rawValue);

    // The text of the key named `keyName` in `language` (a raw value; any
    // other text reads as English). An unknown name is returned as it is.
    Q_INVOKABLE QString text(const QString &keyName, const QString &language) const;
    Q_INVOKABLE QString format(const QString &keyName, const QString &language, const QVariantList &arguments) const;

Q_SIGNALS:
    void languageChanged();

private:
    void refresh();

    Preferences &m_preferences;
    PreferredLanguages m_preferredLanguages;
    AppLanguage m_language;
};

} // namespace quorril
