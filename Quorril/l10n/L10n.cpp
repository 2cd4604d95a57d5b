/*
 * Looks up the program's fixed texts by key and language, and fills their placeholders. One table
 * per language is built on first use from the texts of every area; a lookup falls back from
 * Chinese to English to the key's own name.
 */
#include "L10n.h"

#include "L10nTexts.h"

namespace quorril {

namespace {
// Builds one language's table: `text` picks the english or chinese member of each entry, decoded
// from UTF-8. A key listed twice keeps its last text.
L10nTable buildTable(const char *L10nText::*text)
{
    L10nTable table;
    table.reserve(qsizetype(l10nKeyCount));
    for (const auto area : {l10ntexts::app(), l10ntexts::conversation(), l10ntexts::guidance(),
             l10ntexts::meditationMusic(), l10ntexts::fortuneReminders()}) {
        for (const L10nText &entry : area)
            table.insert(entry.key, QString::fromUtf8(entry.*text));
    }
    return table;
}
} // namespace

const L10nTable &L10n::table(AppLanguage language)
{
    // Function-local statics: built exactly once, even on first use from two threads.
    static const L10nTable english = buildTable(&L10nText::english);
    static const L10nTable chinese = buildTable(&L10nText::chinese);
    return language == AppLanguage::chinese ? chinese : english;
}

QString L10n::text(L10nKey key, AppLanguage language)
{
    // Both tables are passed, so lookup() can fall back to English for a key with no Chinese text.
    return lookup(key, language, table(AppLanguage::english), table(AppLanguage::chinese));
}

QString L10n::lookup(L10nKey key, AppLanguage language, const L10nTable &english, const L10nTable &chinese)
{
    if (language == AppLanguage::chinese) {
        const auto found = chinese.constFind(key);
        if (found != chinese.constEnd())
            return *found;
    }
    const auto found = english.constFind(key);
    if (found != english.constEnd())
        return *found;
    // Neither table has the key, so its case name is returned.
    return rawValue(key);
}

QString L10n::format(const QString &format, const QVariantList &arguments)
{
    QString result;
    // The reserve is only an estimate of about 16 characters per argument.
    result.reserve(format.size() + 16 * arguments.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" that ends the text is copied as it is.
        if (c != QLatin1Char('%') || i + 1 == format.size()) {
            result.append(c);
            continue;
        }
        const QChar kind = format.at(i + 1);
        if (kind == QLatin1Char('@') || kind == QLatin1Char('d')) {
            // Extra arguments are ignored; a missing one adds nothing, but `next` still advances.
            // Example: "%@ has %d" with ["tea"] gives "tea has ".
            if (next < arguments.size()) {
                const QVariant &argument = arguments.at(next);
                // "%d" goes through toLongLong, so an argument that is not a number prints 0.
                result.append(kind == QLatin1Char('@') ? argument.toString() : QString::number(argument.toLongLong()));
            }
            ++next;
            ++i;
        } else if (kind == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            ++i;
        } else {
            // An unknown sequence such as "%s" keeps its "%", and the next character is copied on
            // the following pass.
            result.append(c);
        }
    }
    return result;
}

} // namespace quorril
