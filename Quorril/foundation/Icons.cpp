/*
 * Maps the design's symbol names to the file names of bundled SVGs through one static table, and
 * builds resource paths and qrc URLs from it. isKnown() asks the table directly, while path() and
 * source() answer for any name by giving an unlisted one the file of fallbackSymbol. Callers that
 * must tell a real match from the fallback picture therefore ask isKnown() first.
 */
#include "Icons.h"

#include <QHash>

namespace quorril {

namespace {
// Symbol name -> file name in Resources/icons (without ".svg").
const QHash<QString, QString> &symbolFiles()
{
    // Built once, on the first call, as a function-local static. Several names may share one file,
    // as the circle-alert entries do. A name listed more than once keeps the file of its last
    // entry, because building a QHash from a list replaces an existing key; so "trash" gives
    // conv-trash and "text.bubble" gives conv-text-bubble.
    static const QHash<QString, QString> map{
        {QStringLiteral("figure.mind.and.body"), QStringLiteral("person-standing")},
        {QStringLiteral("leaf.fill"), QStringLiteral("leaf")},
        {QStringLiteral("chevron.up"), QStringLiteral("chevron-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("maximize-2")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("minimize-2")},
        {QStringLiteral("photo.badge.exclamationmark"), QStringLiteral("image-off")},
        {QStringLiteral("gear.badge"), QStringLiteral("settings")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("triangle-alert")},
        {QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("refresh-cw")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("download")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("circle-arrow-down")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("circle-alert")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("envelope"), QStringLiteral("mail")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("circle-alert")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check")},
        // The characters' pet actions and quick actions.
        {QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("messages-square")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("circle-arrow-down")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("bubble.left.fill"), QStringLiteral("message-circle")},
        {QStringLiteral("music.note"), QStringLiteral("music")},
        {QStringLiteral("bell.fill"), QStringLiteral("bell")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("sun")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        // Reminders.
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("calendar-clock")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("square-check")},
        {QStringLiteral("square"), QStringLiteral("square")},
        {QStringLiteral("bell.slash"), QStringLiteral("bell-off")},
        {QStringLiteral("repeat"), QStringLiteral("repeat")},
        {QStringLiteral("text.bubble"), QStringLiteral("message-square-text")},
        {QStringLiteral("trash"), QStringLiteral("trash-2")},
        {QStringLiteral("bell.badge"), QStringLiteral("bell-ring")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("book")},
        {QStringLiteral("text.book.closed.fill"), QStringLiteral("book-text")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("contrast")},
        // The fortune forms.
        {QStringLiteral("person.text.rectangle"), QStringLiteral("id-card")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("plus.circle"), QStringLiteral("circle-plus")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("lock.shield"), QStringLiteral("shield-lock")},
        {QStringLiteral("moon.stars.fill"), QStringLiteral("moon-star")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("calendar-clock")},
        {QStringLiteral("scope"), QStringLiteral("crosshair")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        // The meditation panel.
        {QStringLiteral("waveform"), QStringLiteral("audio-waveform")},
        {QStringLiteral("play.fill"), QStringLiteral("play")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause")},
        {QStringLiteral("forward.end.fill"), QStringLiteral("skip-forward")},
        {QStringLiteral("circle.hexagongrid.circle"), QStringLiteral("hexagon-circle")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x")},
        // The conversation window.
        {QStringLiteral("questionmark"), QStringLiteral("conv-question")},
        {QStringLiteral("arrow.right"), QStringLiteral("conv-arrow-right")},
        {QStringLiteral("arrow.up"), QStringLiteral("conv-arrow-up")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("conv-send")},
        {QStringLiteral("mic"), QStringLiteral("conv-mic")},
        {QStringLiteral("mic.fill"), QStringLiteral("conv-mic-fill")},
        {QStringLiteral("keyboard"), QStringLiteral("conv-keyboard")},
        {QStringLiteral("stop.fill"), QStringLiteral("conv-stop")},
        {QStringLiteral("trash"), QStringLiteral("conv-trash")},
        {QStringLiteral("person.fill"), QStringLiteral("conv-person")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("conv-copy")},
        {QStringLiteral("checkmark"), QStringLiteral("conv-check")},
        {QStringLiteral("text.bubble"), QStringLiteral("conv-text-bubble")},
        {QStringLiteral("person.crop.circle.badge.plus"), QStringLiteral("conv-person-plus")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("conv-history")},
        {QStringLiteral("photo.badge.clock"), QStringLiteral("conv-photo-clock")},
        {QStringLiteral("quote.opening"), QStringLiteral("conv-quote")},
        // The music player.
        {QStringLiteral("backward.end.fill"), QStringLiteral("skip-back")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("bell.and.waves.left.and.right.fill"), QStringLiteral("bell-ring")},
    };
    // Returned by reference, so every caller shares the one table rather than copying it.
    return map;
}
} // namespace

// True only for names in the table; path() answers for any name, so this is the way to tell a
// listed symbol from one that gets the fallback.
bool Icons::isKnown(const QString &symbolName)
{
    return symbolFiles().contains(symbolName);
}

// For example "leaf.fill" gives ":/icons/leaf.svg", and an unlisted name gives
// ":/icons/person-standing.svg", the file of fallbackSymbol.
QString Icons::path(const QString &symbolName)
{
    // The fallback file is looked up in this same table, so fallbackSymbol must stay a key in it.
    // The default argument is evaluated on every call, whether or not the name is found.
    const QString file = symbolFiles().value(symbolName, symbolFiles().value(QString::fromLatin1(fallbackSymbol)));
    // Table values are bare file names; the directory and ".svg" are added only here.
    return QStringLiteral(":/icons/%1.svg").arg(file);
}

// Prefixing "qrc" to the ":/icons/..." path gives a URL such as qrc:/icons/leaf.svg, the form an
// image source takes in QML, which can call this because it is Q_INVOKABLE.
QUrl Icons::source(const QString &symbolName)
{
    return QUrl(QStringLiteral("qrc") + path(symbolName));
}

} // namespace quorril
