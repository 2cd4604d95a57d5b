// hushwend-chat: asks the chat service one question per argument (or per line
// of standard input) and prints the reply as it streams in. The address comes
// from HUSHWEND_CHAT_URL or the preferences, as for the program; --speech
// writes the reply's speech to a WAV file.

#include "audio/SharedOpusDecoder.h"
#include "audio/WavEncoder.h"
#include "conversation/TextChatWebSocketClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <QCoro/QCoroTask>

using namespace quorril;

namespace {

// The reply's speech: 16-bit mono PCM at the decoder's rate.
constexpr int kSpeechBytesPerSecond = SharedOpusDecoder::sampleRate * 2;

QString speechSeconds(qsizetype bytes)
{
    // Bytes become seconds with one decimal: at a rate of 24000 Hz one second is 48000 bytes, so
    // 72000 bytes print as "1.5".
    return QString::number(double(bytes) / kSpeechBytesPerSecond, 'f', 1);
}

// Turns one streamed event into a printable line; audio gives an empty string because run()
// handles audio before it calls this.
QString describe(const TextChatSocketEvent &event)
{
    using Kind = TextChatSocketEvent::Kind;
    switch (event.kind) {
    case Kind::transcription: return QStringLiteral("heard: ") + event.text;
    case Kind::text: return QStringLiteral("sage: ") + event.text;
    case Kind::chatItemID: return QStringLiteral("[item ") + event.text + QLatin1Char(']');
    case Kind::zavuriImageGeneration:
        return QStringLiteral("[image %1: %2]").arg(rawValue(event.imageKind), rawValue(event.imageMethod));
    case Kind::started: return QStringLiteral("[reply started]");
    case Kind::finished: return QStringLiteral("[reply finished]");
    case Kind::drained: return QStringLiteral("[drained]");
    case Kind::audio: break;
    }
    return {};
}

// Sends the questions one after another, awaiting each reply to its end, so replies do not
// interleave; the result is 1 if any question threw or the WAV could not be written, else 0.
QCoro::Task<int> run(TextChatWebSocketClient &client, QStringList questions, QString deviceId, QString speechPath)
{
    QTextStream out(stdout);
    // The speech is kept only when it is to be saved; otherwise only its length is.
    const bool keepSpeech = !speechPath.isEmpty();
    QByteArray speech;
    // spokenBytes runs over all questions, so the progress lines give the total speech so far, not
    // the speech of one reply.
    qsizetype spokenBytes = 0;
    int status = 0;
    for (const QString &question : questions) {
        out << "you: " << question << Qt::endl;
        // Reset for each question, while spokenBytes is not.
        qsizetype lastReported = 0;
        try {
            // The callback runs for each event of this reply and captures the output stream, the
            // speech buffer and the counters by reference.
            co_await client.sendText(question, deviceId, [&](const TextChatSocketEvent &event) {
                if (event.kind == TextChatSocketEvent::Kind::audio) {
                    spokenBytes += event.audio.size();
                    if (keepSpeech)
                        speech += event.audio;
                    // One line per second of speech keeps the output readable.
                    if (spokenBytes - lastReported >= kSpeechBytesPerSecond) {
                        lastReported = spokenBytes;
                        out << "[speech " << speechSeconds(spokenBytes) << " s]" << Qt::endl;
                    }
                    return;
                }
                out << describe(event) << Qt::endl;
            });
        } catch (const TextChatSocketException &e) {
            out << "failed: " << debugName(e.error()) << Qt::endl;
            status = 1;
        }
    }
    // The file is written even when speech is empty, for example when no question got an audio
    // reply.
    if (keepSpeech) {
        QFile file(speechPath);
        // Only a failed open or a negative write result counts as failure; the file gets 16-bit
        // samples at the decoder's rate and channel count.
        if (!file.open(QIODevice::WriteOnly) || file.write(WavEncoder::encode(speech, SharedOpusDecoder::sampleRate, SharedOpusDecoder::channels, 16)) < 0) {
            out << "cannot write " << speechPath << Qt::endl;
            status = 1;
        } else {
            out << "speech: " << speechSeconds(speech.size()) << " s in " << speechPath << Qt::endl;
        }
    }
    co_return status;
}

} // namespace

// Questions come from the arguments or, when there are none, from standard input; the coroutine
// starts from a zero-delay timer so it runs inside the event loop, and its result becomes the exit
// code after it quits the loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hushwend-chat"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends questions to the Hushwend chat service and prints the replies."));
    parser.addHelpOption();
    QCommandLineOption device(QStringLiteral("device-id"), QStringLiteral("The device identity to send."),
                              QStringLiteral("id"), QStringLiteral("hushwend-chat"));
    QCommandLineOption speech(QStringLiteral("speech"), QStringLiteral("Write the replies' speech to this WAV file."),
                              QStringLiteral("file"));
    parser.addOptions({device, speech});
    parser.addPositionalArgument(QStringLiteral("question"), QStringLiteral("Questions; read from standard input when none."));
    parser.process(app);

    QStringList questions = parser.positionalArguments();
    if (questions.isEmpty()) {
        QTextStream in(stdin);
        // Reads to the end of input; blank lines are skipped, and other lines are kept as typed,
        // spaces included.
        for (QString line; in.readLineInto(&line);) {
            if (!line.trimmed().isEmpty())
                questions.append(line);
        }
    }
    TextChatWebSocketClient client;
    // The endpoint goes to standard error so that standard output holds only the conversation.
    QTextStream(stderr) << "chat service: " << client.configuration().endpoint.toString() << Qt::endl;
    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        // status and app are captured by reference; both outlive the coroutine because main waits
        // in exec() until quit() is called.
        run(client, questions, parser.value(device), parser.value(speech)).then([&](int result) {
            status = result;
            app.quit();
        });
    });
    app.exec();
    return status;
}
