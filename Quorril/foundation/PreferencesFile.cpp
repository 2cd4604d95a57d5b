#include "PreferencesFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>

namespace quorril {

namespace {

constexpr QByteArrayView kQuotedDataTag("\"$data\"");

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
        || c == '=';
}

// A scan of the top level of one JSON object; the values themselves are
// checked by the JSON parser later, or, for large data values, here.
class TopLevelScanner {
public:
    explicit TopLevelScanner(QByteArrayView text) : m_text(text) {}

    qsizetype position() const { return m_at; }
    bool atEnd() const { return m_at >= m_text.size(); }
    char current() const { return atEnd() ? '\0' : m_text[m_at]; }
    void skipSpace()
    {
        while (!atEnd() && isJsonSpace(m_text[m_at]))
            ++m_at;
    }
    bool take(char c)
    {
        skipSpace();
        if (current() != c)
            return false;
        ++m_at;
        return true;
    }
    // Past a string whose opening quote is at the position; a raw control
    // character in it ends the scan (see holdsRawControlCharacter).
    bool skipString()
    {
        if (current() != '"')
            return false;
        for (++m_at; m_at < m_text.size(); ++m_at) {
            char c = m_text[m_at];
            if (c == '\\' && ++m_at < m_text.size())
                c = m_text[m_at];
            else if (c == '"')
                return ++m_at, true;
            if (uchar(c) < 0x20)
                return false;
        }
        return false;
    }
    // Past one value: a string, a nested object or array, or a scalar.
    bool skipValue()
    {
        skipSpace();
        if (current() == '"')
            return skipString();
        int depth = 0;
        while (!atEnd()) {
            const char c = m_text[m_at];
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    return true;
                if (--depth == 0)
                    return ++m_at, true;
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++m_at;
        }
        return false;
    }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
};

// The base64 text of `value` when it is exactly {"$data": "<base64>"}.
std::optional<QByteArrayView> largeDataText(QByteArrayView value)
{
    TopLevelScanner scan(value);
    if (!scan.take('{'))
        return std::nullopt;
    scan.skipSpace();
    if (!value.sliced(scan.position()).startsWith(kQuotedDataTag))
        return std::nullopt;
    TopLevelScanner rest(value.sliced(scan.position() + kQuotedDataTag.size()));
    if (!rest.take(':') || !rest.take('"'))
        return std::nullopt;
    const qsizetype start = scan.position() + kQuotedDataTag.size() + rest.position();
    qsizetype end = start;
    while (end < value.size() && isBase64Character(value[end]))
        ++end;
    if (end >= value.size() || value[end] != '"')
        return std::nullopt;
    TopLevelScanner tail(value.sliced(end + 1));
    if (!tail.take('}'))
        return std::nullopt;
    tail.skipSpace();
    if (!tail.atEnd())
        return std::nullopt;
    return value.sliced(start, end - start);
}

// Whether any string of `text` holds a raw control character. That is no JSON,
// though the JSON parser takes it, and a read torn by another program's
// truncation leaves NULs there.
bool holdsRawControlCharacter(QByteArrayView text)
{
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        const uchar escaped = c == '\\' && i + 1 < text.size() ? uchar(text[++i]) : c;
        if (escaped < 0x20)
            return true;
        inString = c != '"';
    }
    return false;
}

std::optional<PreferencesFile::Contents> splitTopLevel(QByteArrayView text)
{
    PreferencesFile::Contents contents;
    QByteArray small("{");
    TopLevelScanner scan(text);
    if (!scan.take('{'))
        return std::nullopt;
    if (!scan.take('}')) {
        do {
            scan.skipSpace();
            const qsizetype keyStart = scan.position();
            if (!scan.skipString())
                return std::nullopt;
            const QByteArrayView key = text.sliced(keyStart, scan.position() - keyStart);
            if (!scan.take(':'))
                return std::nullopt;
            scan.skipSpace();
            const qsizetype valueStart = scan.position();
            if (!scan.skipValue())
                return std::nullopt;
            const QByteArrayView value = text.sliced(valueStart, scan.position() - valueStart);
            std::optional<QByteArrayView> data;
            if (value.size() >= PreferencesFile::kLargeValueBytes)
                data = largeDataText(value.trimmed());
            if (data) {
                const QJsonArray name = QJsonDocument::fromJson("[" + key.toByteArray() + "]").array();
                if (name.size() != 1 || !name.first().isString())
                    return std::nullopt;
                contents.largeData.insert(name.first().toString(),
                                          QByteArray::fromRawData(data->data(), data->size()));
            } else {
                if (small.size() > 1)
                    small.append(',');
                small.append(key).append(':').append(value);
            }
        } while (scan.take(','));
        if (!scan.take('}'))
            return std::nullopt;
    }
    scan.skipSpace();
    if (!scan.atEnd())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(small.append('}'), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    contents.values = document.object();
    // A key given twice keeps its last value, as the JSON parser does; which
    // form each had is not worth telling apart here.
    for (auto it = contents.largeData.cbegin(); it != contents.largeData.cend(); ++it)
        contents.values.remove(it.key());
    return contents;
}

// The whole file. A large one lands in fresh memory, whose first touch costs
// a page fault per 4 KiB page (a third of a second for the stored reminders of
// a busy user); huge pages, where the system offers them, make that one per
// 2 MiB.
QByteArray readWhole(QFile &file)
{
    const qint64 size = file.size();
    if (size < PreferencesFile::kLargeValueBytes)
        return file.readAll();
    QByteArray text(size, Qt::Uninitialized);
    constexpr quintptr hugePage = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(text.data()) + hugePage - 1) & ~(hugePage - 1);
    const quintptr end = (quintptr(text.data()) + quintptr(size)) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    const qint64 got = file.read(text.data(), size);
    text.truncate(std::max<qint64>(got, 0));
    // Grown since its size was taken: the rest as well.
    if (got == size)
        text.append(file.readAll());
    return text;
}

} // namespace

PreferencesFile::PreferencesFile() = default;
PreferencesFile::~PreferencesFile() = default;

std::optional<PreferencesFile::Contents> PreferencesFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read, never mapped: other programs may truncate or rewrite the file in
    // place at any time, and a mapping would then fault or change under us.
    // A read during such a change may mix versions, or hold the zeros a
    // truncation leaves in the page cache up to the old length: the file
    // must still have the size read, else it is read again.
    QByteArray text;
    for (int attempt = 1;; ++attempt) {
        text = readWhole(file);
        struct stat status {};
        if (::fstat(file.handle(), &status) == 0 && status.st_size == text.size())
            break;
        if (attempt == 3 || !file.seek(0))
            return std::nullopt;
    }
    file.close();
    std::optional<Contents> contents = splitTopLevel(text);
    if (!contents) {
        // Whatever the scan could not follow, the JSON parser decides.
        if (holdsRawControlCharacter(text))
            return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        contents = Contents{document.object(), {}};
    }
    // The large values are views of the text read; it is kept while they may be.
    if (!contents->largeData.isEmpty())
        m_text = std::move(text);
    else
        m_text.clear();
    return contents;
}

QList<QByteArray> PreferencesFile::text(const Contents &contents)
{
    QByteArray head = QJsonDocument(contents.values).toJson(QJsonDocument::Indented);
    if (contents.largeData.isEmpty())
        return {head};
    // The small values' text without its closing brace, then each large one.
    head.truncate(head.lastIndexOf('}'));
    while (!head.isEmpty() && isJsonSpace(head.back()))
        head.chop(1);
    QList<QByteArray> pieces{head};
    bool first = contents.values.isEmpty();
    for (auto it = contents.largeData.cbegin(); it != contents.largeData.cend(); ++it) {
        QByteArray key = QJsonDocument(QJsonArray{it.key()}).toJson(QJsonDocument::Compact);
        key = key.mid(1, key.size() - 2);
        pieces.append((first ? "\n    " : ",\n    ") + key + ": {\n        \"$data\": \"");
        pieces.append(it.value());
        pieces.append("\"\n    }");
        first = false;
    }
    pieces.append("\n}\n");
    return pieces;
}

} // namespace quorril
