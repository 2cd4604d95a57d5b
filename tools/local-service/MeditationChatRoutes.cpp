/*
 * Answers chat questions that ask to start meditating with a timeline of text messages and Opus
 * packets, and passes every other question on to whichever answerer was installed before.
 * registerMeditationChatRoutes wraps that earlier answerer. Its lambda calls parse, then reads the
 * reply length, the short-reply counter and the packet gap from the service state on each
 * question. It then hands them to reply. reply walks the guidance sentences, gets each one's
 * packets from a process-wide cache filled by SpeechSynthesizer::speak, and pads the audio with
 * encoded silence to an exact packet count.
 */
#include "MeditationChatRoutes.h"

#include "LocalService.h"
#include "SpeechSynthesizer.h"

#include <QHash>
#include <QRegularExpression>

namespace hushwend::local {

namespace Meditation {

namespace {

using Step = ChatEndpoint::Step;
// Each Opus packet carries 20 ms, so a reply of 45 seconds holds 45 * 1000 / 20 = 2250 packets in
// all, speech and quiet together.
constexpr int kFrameMs = 20;

// Six sentences in either language; only the first depends on the theme, naming it plainly when
// the question gave one and in 〖〗 brackets when the service chose it.
QStringList guidanceSentences(const QString &theme, bool chinese, bool named)
{
    if (chinese) {
        return {named ? QStringLiteral("今天我们一起练习：%1。").arg(theme)
                      : QStringLiteral("今天的冥想主题是〖%1〗。").arg(theme),
                QStringLiteral("轻轻闭上眼睛，让呼吸自然地流动。"), QStringLiteral("吸气时感受胸口的舒展。"),
                QStringLiteral("呼气时放下肩上的紧张。"), QStringLiteral("若有念头升起，只需看见它，再回到呼吸。"),
                QStringLiteral("安住在这一刻，一切都刚刚好。")};
    }
    return {named ? QStringLiteral("Today we practise together: %1.").arg(theme)
                  : QStringLiteral("Today's meditation theme is 〖%1〗.").arg(theme),
            QStringLiteral("Gently close your eyes and let the breath move on its own."),
            QStringLiteral("Breathing in, feel the chest widen."),
            QStringLiteral("Breathing out, let the shoulders soften."),
            QStringLiteral("When a thought arises, simply notice it and return to the breath."),
            QStringLiteral("Rest in this moment; it is enough.")};
}

// Speech of a sentence as 20 ms Opus packets; made once per sentence.
QList<QByteArray> spoken(const QString &sentence)
{
    // Kept for the life of the process and never cleared, so a sentence is synthesized at most
    // once however many replies repeat it.
    static QHash<QString, QList<QByteArray>> cache;
    auto found = cache.find(sentence);
    if (found == cache.end())
        found = cache.insert(sentence, SpeechSynthesizer::speak(sentence));
    return *found;
}

const QByteArray &quietPacket()
{
    // One frame of zero samples, encoded once; if encoding fails, value(0) yields an empty packet
    // that is still used as padding.
    static const QByteArray packet =
        SpeechSynthesizer::encode(QByteArray(SpeechSynthesizer::kFrameSamples * 2, '\0')).value(0);
    return packet;
}

} // namespace

std::optional<Request> parse(const QString &question)
{
    // Both patterns are anchored at the start of the trimmed text, and the theme group is
    // optional; DotMatchesEverythingOption lets the text before the theme marker, and the theme
    // itself, span newlines.
    static const QRegularExpression english(QStringLiteral("^I want to start meditating(?:.*The meditation theme is:\\s*(.+))?"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression chinese(QStringLiteral("^我想要开始(?:冥想|打坐修心)(?:.*冥想主题为\\s*[：:]\\s*(.+))?"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // English is tried first, and the language of the reply follows from which pattern matched,
    // not from the characters of the theme.
    for (const QRegularExpression *pattern : {&english, &chinese}) {
        const QRegularExpressionMatch match = pattern->match(question.trimmed());
        if (!match.hasMatch())
            continue;
        Request request;
        request.chinese = pattern == &chinese;
        const QString theme = match.captured(1).trimmed();
        // A marker followed by nothing but spaces counts as no theme, so the service picks one.
        if (!theme.isEmpty())
            request.theme = theme;
        return request;
    }
    return std::nullopt;
}

ChatEndpoint::Timeline reply(const Request &request, int seconds, int packetGapMs, int serial)
{
    static const QStringList englishThemes{"Quiet Harbour", "Morning Light", "Open Sky"};
    static const QStringList chineseThemes{"静水港湾", "晨光初照", "晴空万里"};
    const QStringList &themes = request.chinese ? chineseThemes : englishThemes;
    // Without a named theme, the serial rotates through three fixed themes: serial 4 gives index 4
    // % 3 = 1, the second theme.
    const QString theme = request.theme.value_or(themes.at(serial % themes.size()));

    ChatEndpoint::Timeline timeline;
    // The start message goes out with no gap; each later step waits packetGapMs.
    timeline.append(Step::text(ChatEndpoint::ttsMessage(QStringLiteral("start"))));
    const int totalPackets = seconds * 1000 / kFrameMs;
    int packets = 0;
    for (const QString &sentence : guidanceSentences(theme, request.chinese, request.theme.has_value())) {
        const QList<QByteArray> speech = spoken(sentence);
        // The first sentence whose speech would pass the total ends the sentence loop, so later,
        // shorter sentences are not tried. For example, a 20-second reply (1000 packets) drops any
        // sentence that would reach packet 1001.
        if (packets + speech.size() > totalPackets)
            break;
        // A sentence_start message carrying the text precedes that sentence's packets.
        timeline.append(Step::text(ChatEndpoint::ttsMessage(QStringLiteral("sentence_start"), sentence), packetGapMs));
        for (const QByteArray &packet : speech)
            timeline.append(Step::binary(packet, packetGapMs));
        packets += int(speech.size());
        // A breath of quiet between sentences.
        for (int i = 0; i < 75 && packets < totalPackets; ++i, ++packets)
            timeline.append(Step::binary(quietPacket(), packetGapMs));
    }
    // Pads with quiet up to exactly totalPackets. The check before each sentence and the bound on
    // the quiet loop keep packets from ever passing it, so the audio always lasts exactly
    // `seconds`.
    for (; packets < totalPackets; ++packets)
        timeline.append(Step::binary(quietPacket(), packetGapMs));
    timeline.append(Step::text(ChatEndpoint::ttsMessage(QStringLiteral("stop")), packetGapMs));
    return timeline;
}

} // namespace Meditation

// Must run after any answerer it should fall back to is installed, because it captures the
// answerer current at this call.
void registerMeditationChatRoutes(LocalService &service)
{
    ChatEndpoint *chat = service.chat();
    const ChatEndpoint::Answerer others = chat->answerer();
    chat->setAnswerer([&service, others](const ChatEndpoint::Question &question) {
        const auto request = Meditation::parse(question.text);
        if (!request)
            return others ? others(question) : ChatEndpoint::Timeline{};
        auto &state = service.state();
        // A themed request reads the themed key (default 45 s), any other request reads the random
        // key (default 40 s); a stored value that is not a number also gives the default.
        int seconds = state.value(request->theme ? Meditation::themedSecondsKey : Meditation::randomSecondsKey)
                          .toInt(request->theme ? 45 : 40);
        // Each meditation reply uses up one short reply while the counter is positive; for
        // example, a counter of 2 makes the next two replies 20 s long and later ones normal
        // again.
        if (const int shortReplies = state.value(Meditation::shortRepliesKey).toInt(0); shortReplies > 0) {
            state.insert(Meditation::shortRepliesKey, shortReplies - 1);
            seconds = Meditation::shortSeconds;
        }
        // One counter for the whole process, advanced once per meditation reply and never for
        // questions passed on; it drives the theme rotation in reply.
        static int serial = 0;
        Q_EMIT service.logLine(QStringLiteral("meditation %1: %2 (%3 s)")
                                   .arg(QString::fromUtf8(question.deviceId),
                                        request->theme.value_or(QStringLiteral("(random theme)")))
                                   .arg(seconds));
        // The gap between steps defaults to 8 ms when the state has no value.
        return Meditation::reply(*request, seconds, state.value(Meditation::packetGapKey).toInt(8), serial++);
    });
}

} // namespace hushwend::local
