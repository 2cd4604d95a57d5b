#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

class QWebSocket;
class QWebSocketServer;

namespace hushwend::local {

// The chat WebSocket at /tamberly/chat-applet/ws on loopback. Every accepted
// socket is recorded with its "device-id" header, the frames it sent and the
// code it closed with. A question (a "listen" text frame, or the last packet
// of a spoken question) is answered with the next scripted timeline, else by
// the answerer (see ChatRoutes.cpp).
class ChatEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr auto kHeartbeat = "Tamberly_Heartbeat_Response";
    static constexpr auto kPath = "/tamberly/chat-applet/ws";

    struct Frame {
        bool binary = false;
        QByteArray payload;
    };
    struct Connection {
        QByteArray deviceId;          // the header as it arrived
        QList<Frame> received;
        int closeCode = -1;          // the code the socket closed with, -1 while open
        bool closedByService = false; // the service closed or dropped it
        QWebSocket *socket = nullptr;
    };

    // One step of a reply, played after `delayMs` (counted from the step before).
    struct Step {
        enum class Kind { text, binary, close, drop };
        Kind kind = Kind::text;
        QByteArray payload;
        int delayMs = 0;
        int closeCode = 1000;

        static Step text(const QByteArray &json, int delayMs = 0) { return {Kind::text, json, delayMs}; }
        static Step binary(const QByteArray &data, int delayMs = 0) { return {Kind::binary, data, delayMs}; }
        static Step heartbeat(int delayMs = 0) { return {Kind::text, kHeartbeat, delayMs}; }
        static Step close(int code, int delayMs = 0) { return {Kind::close, {}, delayMs, code}; }
        // Ends the TCP connection without a closing handshake.
        static Step drop(int delayMs = 0) { return {Kind::drop, {}, delayMs}; }
    };
    using Timeline = QList<Step>;

    struct Question {
        int connection = -1;
        QByteArray deviceId;  // trimmed
        QString text;        // the typed question
        QByteArray recording; // the spoken question, reassembled from its packets
    };
    using Answerer = std::function<Timeline(const Question &question)>;

    explicit ChatEndpoint(QObject *parent = nullptr);
    ~ChatEndpoint() override;

    bool listen(quint16 port = 0);
    QUrl url() const;

    // What the service received, one entry per socket, oldest first.
    const QList<Connection> &connections() const { return m_connections; }
    void clearConnections();

    // The next question on any socket gets `timeline` (first in, first out).
    void scriptReply(const Timeline &timeline) { m_scripts.append(timeline); }
    // Plays `timeline` on a socket now, after whatever it is still playing.
    void play(int connection, const Timeline &timeline);
    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }
    // The answerer in place, so that an area can answer its own questions and pass on the rest.
    Answerer answerer() const { return m_answerer; }

    // Replaces the question handling: called for each frame a client sends.
    using FrameHandler = std::function<void(QWebSocket *socket, const Frame &frame)>;
    void setFrameHandler(FrameHandler handler) { m_handler = std::move(handler); }

    void sendHeartbeat(QWebSocket *socket);

    // Building blocks of timelines.
    static QByteArray ttsMessage(const QString &state, const QString &text = {}, const QString &chatId = {});
    static QByteArray imageMessage(const QString &kind, const QString &method);

Q_SIGNALS:
    void connectionOpened(int index);
    void frameReceived(int index);
    void connectionClosed(int index);
    void questionReceived(const hushwend::local::ChatEndpoint::Question &question);

private:
    struct Playback {
        Timeline steps;
        int generation = 0;
        bool running = false;
        QHash<int, QByteArray> voicePackets; // index -> bytes of the spoken question being received
    };

    void accept();
    void handleFrame(int index, const Frame &frame);
    void answer(const Question &question);
    void playNext(int index, int generation);
    void abortReply(int index);

    QWebSocketServer *m_server = nullptr;
    QList<Connection> m_connections;
    QHash<int, Playback> m_playback;
    QList<Timeline> m_scripts;
    Answerer m_answerer;
    FrameHandler m_handler;
};

} // namespace hushwend::local
