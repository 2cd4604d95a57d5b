/*
 * Answers each chat question with a timeline of messages and synthesized speech packets.
 * registerChatRoutes installs an answerer on the service's ChatEndpoint. For each question the
 * answerer picks an optional image kind from keywords, builds two reply sentences in the
 * question's language, appends the exchange to the shared chat history and returns the timeline
 * for the endpoint to play. When an image kind is picked, a single-shot timer later stores the
 * image record in the service state and plays a success message on the same connection, so the
 * REST image route and the chat announcement agree.
 */
#include "ChatEndpoint.h"
#include "ContentRoutes.h"
#include "LocalService.h"
#include "SpeechSynthesizer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

namespace hushwend::local {

namespace {

using Step = ChatEndpoint::Step;

// Speech goes out faster than it plays, as the real service sends it.
constexpr int kPacketGapMs = 2;
// Delay attached to each sentence_start text step.
constexpr int kSentenceGapMs = 60;
// Time from answering until the image record is stored and its success is announced; before then
// the REST image route builds a fresh record.
constexpr int kImageGenerationMs = 1500;

bool isChinese(const QString &text)
{
    // True when any character falls in U+4E00..U+9FFF, so a mixed question with a single such
    // character gets the Chinese reply.
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}]")));
}

// Which generated image a prompt asks for, if any.
QString imageKindFor(const QString &question)
{
    // Almanac is checked first, so a question naming both almanac and fortune gets the almanac
    // image; matching is by substring, ignoring case only for the English words.
    if (question.contains(QStringLiteral("almanac"), Qt::CaseInsensitive) || question.contains(QStringLiteral("黄历")))
        return QStringLiteral("zavuri_daily_almanac_image");
    if (question.contains(QStringLiteral("fortune"), Qt::CaseInsensitive) || question.contains(QStringLiteral("运势"))
        || question.contains(QStringLiteral("占卜")))
        return QStringLiteral("zavuri_daily_personal_fortune_image");
    // Empty means no image, and the caller then skips every image message and the timer.
    return {};
}

QStringList replySentences(const QString &question, const QString &imageKind)
{
    const bool chinese = isChinese(question);
    // Each branch returns exactly two sentences; the caller sends each as its own sentence_start
    // followed by its speech.
    if (imageKind == QLatin1String("zavuri_daily_almanac_image")) {
        return chinese ? QStringList{QStringLiteral("今日宜静心读书，忌急躁远行。"), QStringLiteral("黄历图正在为你生成。")}
                       : QStringList{QStringLiteral("Today favours quiet study and patience."),
                                     QStringLiteral("Your almanac picture is being painted.")};
    }
    if (!imageKind.isEmpty()) {
        return chinese ? QStringList{QStringLiteral("你今天的运势平稳，贵人在东方。"), QStringLiteral("运势图正在为你生成。")}
                       : QStringList{QStringLiteral("Your day flows steadily; help comes from the east."),
                                     QStringLiteral("Your fortune picture is being painted.")};
    }
    // A plain answer echoes the question, cut to its first 40 characters in Chinese and 80
    // otherwise.
    if (chinese)
        return {QStringLiteral("你问：%1").arg(question.left(40)), QStringLiteral("深呼吸，答案就在当下。")};
    return {QStringLiteral("You asked: %1").arg(question.left(80)),
            QStringLiteral("Breathe slowly; the answer is already here.")};
}

// One binary step per packet the synthesizer returns for the sentence, each carrying kPacketGapMs.
ChatEndpoint::Timeline speechSteps(const QString &sentence)
{
    ChatEndpoint::Timeline steps;
    for (const QByteArray &packet : SpeechSynthesizer::speak(sentence))
        steps.append(Step::binary(packet, kPacketGapMs));
    return steps;
}

} // namespace

void registerChatRoutes(LocalService &service)
{
    ChatEndpoint *chat = service.chat();
    chat->setAnswerer([&service, chat](const ChatEndpoint::Question &question) {
        const QString deviceId = QString::fromUtf8(question.deviceId);
        // A question counts as spoken only with empty text and a nonempty recording; its
        // placeholder, e.g. "(a spoken question of 3200 bytes)", then drives the keyword and
        // language checks, so a spoken question gets the English plain reply and no image.
        const bool spoken = question.text.isEmpty() && !question.recording.isEmpty();
        const QString asked = spoken ? QStringLiteral("(a spoken question of %1 bytes)").arg(question.recording.size())
                                     : question.text;
        const QString imageKind = imageKindFor(asked);
        const QStringList sentences = replySentences(asked, imageKind);
        // The exchange lands in the history, so the reply names its item; it
        // keeps the reply as written, where Chinese puts no space between sentences.
        const QString chatId = Content::appendChatHistory(
            service, deviceId, asked, sentences.join(isChinese(asked) ? QString() : QStringLiteral(" ")),
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        Q_EMIT service.logLine(QStringLiteral("chat %1: %2").arg(deviceId, asked));

        ChatEndpoint::Timeline timeline;
        // Spoken questions open with an stt message carrying the placeholder transcript.
        if (spoken)
            timeline.append(Step::text(QJsonDocument(QJsonObject{{"type", "stt"}, {"text", asked}}).toJson(QJsonDocument::Compact)));
        // Order sent: optional stt, start, optional image start, then per sentence its text and
        // speech packets, then stop.
        timeline.append(Step::text(ChatEndpoint::ttsMessage(QStringLiteral("start"), {}, chatId)));
        if (!imageKind.isEmpty())
            timeline.append(Step::text(ChatEndpoint::imageMessage(imageKind, QStringLiteral("image_generation_started"))));
        for (const QString &sentence : sentences) {
            timeline.append(Step::text(ChatEndpoint::ttsMessage(QStringLiteral("sentence_start"), sentence, chatId),
                                       kSentenceGapMs));
            timeline.append(speechSteps(sentence));
        }
        timeline.append(Step::text(ChatEndpoint::ttsMessage(QStringLiteral("stop"), {}, chatId)));
        if (!imageKind.isEmpty()) {
            // The record appears on the REST side when the success is announced.
            const int connection = question.connection;
            const QString stateKey = Content::generatedImageKey(imageKind);
            const QJsonObject record = Content::generatedImageRecord(service, imageKind);
            // With chat as the context object the timer is dropped if the endpoint is destroyed
            // first; service is captured by reference and must outlive it.
            QTimer::singleShot(kImageGenerationMs, chat, [&service, chat, connection, stateKey, record, imageKind] {
                // The record is stored before the success is played, so a client that fetches the
                // image on hearing the success gets this record.
                service.state().insert(stateKey, record);
                chat->play(connection, {Step::text(ChatEndpoint::imageMessage(imageKind, QStringLiteral("image_generation_succeeded")))});
            });
        }
        return timeline;
    });
}

} // namespace hushwend::local
