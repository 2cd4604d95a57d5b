#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Declares a table's function pointers, each with the type of the declaration of that name.
#define QUORRIL_ONDEMAND_DECLARE(name) decltype(&::name) name = nullptr;
// The name of a function as the library exports it: after the header's own
// macros, which rename some functions (mpg123_length becomes mpg123_length_64
// where large files need it), so the name looked up is the one a linked call
// would have reached.
#define QUORRIL_ONDEMAND_NAME(name) QUORRIL_ONDEMAND_NAME_TEXT(name)
#define QUORRIL_ONDEMAND_NAME_TEXT(name) #name
// Fills the entry of that name from `library` into `table` (the arguments of openTable's `fill`).
#define QUORRIL_ONDEMAND_RESOLVE(name) library.resolve(QUORRIL_ONDEMAND_NAME(name), table.name);

namespace quorril {

// Opens lib<name>.so.<version>, that version and no other, and looks up its
// functions by name; the library stays loaded for the rest of the run. The
// tables of LibArchive, LibLame and LibMpg123 are filled with it: each entry
// has the type of its declaration in the library's own header, so a call is
// checked as if the library were linked, and each table's file takes the
// soname's version from what its header says it is.
class OnDemandLibrary {
public:
    OnDemandLibrary(const QString &name, int version);

    template<typename Function>
    void resolve(const char *symbol, Function &into)
    {
        into = reinterpret_cast<Function>(symbolAddress(symbol));
        if (!into)
            m_missing.append(QString::fromLatin1(symbol));
    }

    // True when the library opened and every resolved function was found;
    // otherwise says what is missing in the log.
    bool complete() const;

    // Opens the library and fills a table with `fill`: the table, or nothing
    // when the library or one of its functions is missing.
    template<typename Table, typename Fill>
    static std::optional<Table> openTable(const QString &name, int version, Fill fill)
    {
        OnDemandLibrary library(name, version);
        Table table;
        fill(library, table);
        if (!library.complete())
            return std::nullopt;
        return table;
    }

private:
    void *symbolAddress(const char *symbol) const;

    QString m_fileName;
    void *m_handle = nullptr;
    QStringList m_missing;
};

} // namespace quorril
