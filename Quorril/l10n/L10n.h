#pragma once

#include "AppLanguage.h"
#include "L10nKey.h"

#include <QHash>
#include <QString>
#include <QVariantList>

namespace quorril {

using L10nTable = QHash<L10nKey, QString>;

// The one lookup of fixed texts. Both tables are built once, on first use,
// and are read-only afterwards, so lookups are safe from any thread.
class L10n {
public:
    L10n() = delete;

    // The text in `language`, else the English text, else the key's raw value.
    static QString text(L10nKey key, AppLanguage language);
    static QString text(L10nKey key) { return text(key, AppLanguage::initial()); }

    // The lookup rule on explicit tables.
    static QString lookup(L10nKey key, AppLanguage language, const L10nTable &english, const L10nTable &chinese);

    static const L10nTable &table(AppLanguage language);

    // Fills a format text: each "%@" takes the next argument as text, each
    // "%d" the next as a whole number, in the order they stand; "%%" is a "%".
    // A placeholder without an argument stays empty.
    static QString format(const QString &format, const QVariantList &arguments);
    static QString format(L10nKey key, AppLanguage language, const QVariantList &arguments)
    {
        return format(text(key, language), arguments);
    }
};

} // namespace quorril
