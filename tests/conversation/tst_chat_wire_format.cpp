/*
 * Tests the conversation wire format without sockets. It covers the opening request and its
 * device-id header, the question and abort texts, and splitting a recording into numbered voice
 * packets. It also covers sorting binary frames into speech or JSON text, decoding incoming JSON
 * into IncomingMessage, and TextChatStreamSession turning messages into events. interpretAll feeds
 * a list of texts through decode and then one session, so session state such as started and
 * stopped carries from message to message.
 */
#include "conversation/IncomingMessage.h"
#include "conversation/TextChatStreamSession.h"
#include "conversation/TextChatWireFormat.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorril;
using Event = TextChatSocketEvent;
using Events = QList<TextChatSocketEvent>;

Q_DECLARE_METATYPE(TextChatFrame)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
TextChatFrame bin(const QByteArray &bytes)
{
    return TextChatFrame::binaryFrame(bytes);
}

// Runs each message text through decoding and interpretation with one session.
Events interpretAll(TextChatStreamSession &session, const QStringList &texts, bool *rejected = nullptr)
{
    Events events;
    for (const QString &text : texts) {
        const auto message = IncomingMessage::decode(text);
        // Texts that fail to decode are dropped without reaching the session.
        if (!message)
            continue;
        const auto result = session.interpret(*message);
        // rejected is only ever set to true, so it reports whether any message was rejected; a
        // rejected message's events are still appended.
        if (result.rejected && rejected)
            *rejected = true;
        events.append(result.events);
    }
    return events;
}
} // namespace

class ChatWireFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // makeRequest trims the identity and sends it as the only raw header. It returns nothing for a
    // blank or null identity, or one containing a line break.
    void openingRequest()
    {
        TextChatWebSocketConfiguration configuration{QUrl(QStringLiteral("wss://chat.example.test:10143/ws"))};
        const auto request = TextChatWireFormat::makeRequest(configuration, QStringLiteral(" \n 8612-34\t"));
        QVERIFY(request);
        QCOMPARE(request->url(), configuration.endpoint);
        QCOMPARE(request->rawHeader("device-id"), QByteArray("8612-34"));
        QCOMPARE(request->rawHeaderList(), QList<QByteArray>{"device-id"});

        QVERIFY(!TextChatWireFormat::makeRequest(configuration, QStringLiteral("  ")));
        QVERIFY(!TextChatWireFormat::makeRequest(configuration, QString()));
        // Line breaks inside the identity would start a header of their own.
        QVERIFY(!TextChatWireFormat::makeRequest(configuration, QStringLiteral("86\r\nX-Injected: 1")));
    }

    void outgoingMessages()
    {
        // Quotes and the newline are escaped, while non-ASCII text is written as is.
        QCOMPARE(TextChatWireFormat::questionText(QStringLiteral("Hi \"sage\"\n禅")),
                 QStringLiteral("{\"type\":\"listen\",\"state\":2,\"text\":\"Hi \\\"sage\\\"\\n禅\"}"));
        QCOMPARE(TextChatWireFormat::abortText(), QStringLiteral("{\"type\":\"abort\"}"));
        // The question is sent exactly as given, blanks included.
        const auto spaced = TextChatWireFormat::questionText(QStringLiteral("  "));
        QCOMPARE(QJsonDocument::fromJson(spaced->toUtf8())[QStringLiteral("text")].toString(), QStringLiteral("  "));
        // A lone surrogate cannot be encoded as UTF-8, so questionText returns nothing.
        QVERIFY(!TextChatWireFormat::questionText(QString(QChar(0xD800))));
    }

    void voicePackets()
    {
        // 32,769 bytes at the default size give a full 32,768-byte packet and a one-byte packet
        // holding the final 'z'.
        QByteArray recording(32769, 'a');
        recording[32768] = 'z';
        const auto packets = TextChatWireFormat::voicePackets(recording);
        QCOMPARE(packets.size(), 2);
        // Each packet starts with a four-byte header. Across these rows its first two bytes match
        // the packet count and the next two the zero-based index, as in 0002 0001 for the second
        // of two and ffff fffe for the last of 65,535.
        QCOMPARE(packets[0].left(4), QByteArray::fromHex("00020000"));
        QCOMPARE(packets[0].size(), 4 + 32768);
        QCOMPARE(packets[1], QByteArray::fromHex("00020001") + "z");

        QVERIFY(TextChatWireFormat::voicePackets({}).isEmpty());
        // A chunk size of zero yields no packets; five bytes in chunks of two give three packets
        // of 2, 2 and 1 bytes.
        QVERIFY(TextChatWireFormat::voicePackets("abc", 0).isEmpty());
        QCOMPARE(TextChatWireFormat::voicePackets("abcde", 2).size(), 3);
        // 65,535 packets is the most a 16-bit count can say; one more gives none.
        QCOMPARE(TextChatWireFormat::voicePackets(QByteArray(65535, 'x'), 1).size(), 65535);
        QCOMPARE(TextChatWireFormat::voicePackets(QByteArray(65535, 'x'), 1).last().left(4),
                 QByteArray::fromHex("fffffffe"));
        QVERIFY(TextChatWireFormat::voicePackets(QByteArray(65536, 'x'), 1).isEmpty());
    }

    // Rows give the rules: a text frame is always text, even with 0x01; an empty binary frame is
    // neither. A binary frame is text only if, after an optional leading 0x01 that is removed, it
    // starts with '{' and is valid UTF-8. Anything else is speech, including '{' followed by a bad
    // byte, an overlong form, an encoded surrogate or a cut-off sequence, and a blank before the
    // brace.
    void frameClassification_data()
    {
        QTest::addColumn<TextChatFrame>("frame");
        QTest::addColumn<bool>("speech");
        QTest::addColumn<std::optional<QString>>("text");
        const std::optional<QString> none;
        QTest::newRow("text frame") << TextChatFrame::textFrame(QStringLiteral("\x01{}")) << false
                                    << std::optional<QString>(QStringLiteral("\x01{}"));
        QTest::newRow("empty binary") << bin({}) << false << none;
        QTest::newRow("json binary") << bin("{\"type\":\"tts\"}") << false
                                     << std::optional<QString>(QStringLiteral("{\"type\":\"tts\"}"));
        QTest::newRow("0x01 then json") << bin("\x01{}") << false << std::optional<QString>(QStringLiteral("{}"));
        QTest::newRow("0x01 then bytes") << bin("\x01" "AB") << true << none;
        QTest::newRow("opus bytes") << bin(QByteArray::fromHex("7880ff")) << true << none;
        QTest::newRow("brace then invalid utf8") << bin(QByteArray::fromHex("7bff")) << true << none;
        QTest::newRow("overlong encoding") << bin(QByteArray::fromHex("7bc0af")) << true << none;
        QTest::newRow("encoded surrogate") << bin(QByteArray::fromHex("7beda080")) << true << none;
        QTest::newRow("truncated sequence") << bin(QByteArray::fromHex("7be4b8")) << true << none;
        QTest::newRow("0x01 brace invalid") << bin(QByteArray::fromHex("017bff")) << true << none;
        QTest::newRow("multibyte text") << bin("{\"text\":\"禅\"}") << false
                                        << std::optional<QString>(QStringLiteral("{\"text\":\"禅\"}"));
        QTest::newRow("leading blank") << bin(" {}") << true << none;
    }

    void frameClassification()
    {
        QFETCH(TextChatFrame, frame);
        QFETCH(bool, speech);
        QFETCH(std::optional<QString>, text);
        const auto audio = TextChatWireFormat::audioFrame(frame);
        QCOMPARE(audio.has_value(), speech);
        // Speech rows check only audioFrame; text rows check only textFrame.
        if (speech)
            QCOMPARE(*audio, frame.data); // the whole frame, a leading 0x01 included
        else
            QCOMPARE(TextChatWireFormat::textFrame(frame), text);
    }

    // Rows show decode's rules: type must be a string, name and text must be strings when present
    // (null text passes), and the top level must be an object. A string state is kept, an integer
    // state becomes its digits, and a bool or fraction gives an empty state. The chat item
    // identifier comes from a fixed key order rather than document order; it skips blank strings
    // and bools, turns integers into digits, drops fractions and keeps strings untrimmed.
    void messageDecoding_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("state");
        QTest::addColumn<std::optional<QString>>("chatItemID");
        const std::optional<QString> none;
        auto id = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("string state") << R"({"type":"tts","state":"start"})" << true << "start" << none;
        QTest::newRow("integer state") << R"({"type":"tts","state":3})" << true << "3" << none;
        QTest::newRow("bool state") << R"({"type":"tts","state":true})" << true << "" << none;
        QTest::newRow("fraction state") << R"({"type":"tts","state":3.5})" << true << "" << none;
        QTest::newRow("number text") << R"({"type":"tts","text":5})" << false << "" << none;
        QTest::newRow("null text") << R"({"type":"tts","text":null})" << true << "" << none;
        QTest::newRow("no type") << R"({"state":"start"})" << false << "" << none;
        QTest::newRow("number type") << R"({"type":1})" << false << "" << none;
        QTest::newRow("number name") << R"({"type":"iot","name":1})" << false << "" << none;
        QTest::newRow("array") << R"([{"type":"tts"}])" << false << "" << none;
        QTest::newRow("not json") << "hello" << false << "" << none;
        QTest::newRow("blank chat_id falls through to id") << R"({"type":"tts","chat_id":"  ","id":42})" << true
                                                            << "" << id("42");
        QTest::newRow("key order") << R"({"type":"x","id":"last","message_id":"m","chatId":"first"})" << true << ""
                                   << id("first");
        QTest::newRow("untrimmed identifier") << R"({"type":"x","sessionItemId":" s1 "})" << true << ""
                                              << id(" s1 ");
        QTest::newRow("bool identifier") << R"({"type":"x","chat_id":true,"messageId":7})" << true << "" << id("7");
        QTest::newRow("fraction identifier") << R"({"type":"x","id":1.5})" << true << "" << none;
        // 9007199254740993 is 2^53 + 1, which no double holds exactly, so the digits survive only
        // if the integer is read without rounding.
        QTest::newRow("large identifier") << R"({"type":"x","session_item_id":9007199254740993})" << true << ""
                                          << id("9007199254740993");
    }

    void messageDecoding()
    {
        QFETCH(QString, json);
        QFETCH(bool, decodes);
        QFETCH(QString, state);
        QFETCH(std::optional<QString>, chatItemID);
        const auto message = IncomingMessage::decode(json);
        QCOMPARE(message.has_value(), decodes);
        if (!decodes)
            return;
        QCOMPARE(message->state, state);
        QCOMPARE(message->chatItemID, chatItemID);
    }

    // Rows pin down the session's rules: chatItem comes before started and sentence; sentence text
    // keeps its blanks; an empty sentence_start and any sentence_end give nothing; a stop before
    // any start only names the item; after the first stop, further starts, stops and sentences are
    // ignored. A known image notice wins over an error state and names no item. An unknown name,
    // including one differing only in case, only names the item. Error types and error states
    // reject; stt gives a transcription, or nothing when empty, and no chatItem.
    void interpretation_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<Events>("events");
        QTest::addColumn<bool>("rejected");
        const auto almanac = ZavuriConversationImageKind::dailyAlmanac;
        QTest::newRow("sentence with blank chat_id")
            << QStringList{R"({"type":"tts","state":"sentence_start","text":"A","chat_id":"  "})"}
            << Events{Event::started(), Event::sentence(QStringLiteral("A"))} << false;
        QTest::newRow("identifier comes first")
            << QStringList{R"({"type":"tts","state":"sentence_start","text":" A ","id":42})"}
            << Events{Event::chatItem(QStringLiteral("42")), Event::started(), Event::sentence(QStringLiteral(" A "))}
            << false;
        QTest::newRow("full reply")
            << QStringList{R"({"type":"tts","state":"start"})", R"({"type":"tts","state":"sentence_start","text":""})",
                           R"({"type":"tts","state":"sentence_end","text":"B"})", R"({"type":"tts","state":"stop"})"}
            << Events{Event::started(), Event::finished()} << false;
        QTest::newRow("stop before start, then stops and starts")
            << QStringList{R"({"type":"tts","state":"stop"})", R"({"type":"tts","state":"start"})",
                           R"({"type":"tts","state":"stop"})", R"({"type":"tts","state":"stop"})",
                           R"({"type":"tts","state":"start"})",
                           R"({"type":"tts","state":"sentence_start","text":"late"})"}
            << Events{Event::started(), Event::finished()} << false;
        QTest::newRow("stop before start still names the item")
            << QStringList{R"({"type":"tts","state":"stop","chatId":"c"})"}
            << Events{Event::chatItem(QStringLiteral("c"))} << false;
        QTest::newRow("image notice wins over error state")
            << QStringList{R"({"type":"iot","name":"zavuri_daily_almanac_image","method":"image_generation_started","state":"error","id":"x"})"}
            << Events{Event::imageGeneration(almanac, ZavuriImageGenerationMethod::started)} << false;
        QTest::newRow("unknown method with error state")
            << QStringList{R"({"type":"iot","name":"zavuri_daily_almanac_image","method":"image_generation_paused","state":"error"})"}
            << Events{} << true;
        QTest::newRow("unknown image name only names the item")
            << QStringList{R"({"type":"iot","name":"Zavuri_daily_almanac_image","method":"image_generation_failed","id":"9"})"}
            << Events{Event::chatItem(QStringLiteral("9"))} << false;
        QTest::newRow("image succeeded")
            << QStringList{R"({"type":"iot","name":"zavuri_daily_personal_fortune_image","method":"image_generation_succeeded"})"}
            << Events{Event::imageGeneration(ZavuriConversationImageKind::dailyPersonalFortune,
                                             ZavuriImageGenerationMethod::succeeded)}
            << false;
        QTest::newRow("error type") << QStringList{R"({"type":"error","text":"x"})"} << Events{} << true;
        QTest::newRow("stt error") << QStringList{R"({"type":"stt_error"})"} << Events{} << true;
        QTest::newRow("error state on tts") << QStringList{R"({"type":"tts","state":"error"})"} << Events{} << true;
        QTest::newRow("transcription")
            << QStringList{R"({"type":"stt","text":"你好","id":"1"})"}
            << Events{Event::transcription(QStringLiteral("你好"))} << false;
        QTest::newRow("empty transcription with id") << QStringList{R"({"type":"stt","text":"","id":"1"})"} << Events{}
                                                     << false;
        QTest::newRow("other type with identifier")
            << QStringList{R"({"type":"llm","text":"x","message_id":"m1"})"}
            << Events{Event::chatItem(QStringLiteral("m1"))} << false;
        QTest::newRow("numeric state produces nothing") << QStringList{R"({"type":"tts","state":3})"} << Events{}
                                                        << false;
    }

    void interpretation()
    {
        QFETCH(QStringList, messages);
        QFETCH(Events, events);
        QFETCH(bool, rejected);
        // Each row uses a fresh session, so the stop-then-start behaviour within one row does not
        // leak into the next.
        TextChatStreamSession session;
        bool wasRejected = false;
        QCOMPARE(interpretAll(session, messages, &wasRejected), events);
        QCOMPARE(wasRejected, rejected);
    }

    // Empty audio neither emits events nor starts the session, and the first audio emits started
    // before its pcm. After stop, audio still passes through as pcm, while tts and stt messages
    // give nothing.
    void speechAfterStop()
    {
        TextChatStreamSession session;
        QVERIFY(session.consumeAudio({}).isEmpty());
        QVERIFY(!session.hasStarted());
        QCOMPARE(session.consumeAudio("pcm"), (Events{Event::started(), Event::pcm("pcm")}));
        QCOMPARE(session.consume(QStringLiteral("tts"), QStringLiteral("stop"), {}), Events{Event::finished()});
        QCOMPARE(session.consumeAudio("more"), Events{Event::pcm("more")});
        QVERIFY(session.consume(QStringLiteral("tts"), QStringLiteral("sentence_start"), QStringLiteral("x")).isEmpty());
        QVERIFY(session.consume(QStringLiteral("stt"), QStringLiteral("start"), {}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ChatWireFormatTest)
#include "tst_chat_wire_format.moc"
