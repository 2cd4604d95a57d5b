#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The speech bubble of a message row: its outline with the tail on the
// speaker's side, filled and optionally stroked.
class ConversationBubbleShapeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConversationBubbleShape)
    Q_PROPERTY(bool isUser READ isUser WRITE setUser NOTIFY appearanceChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY appearanceChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY appearanceChanged)
public:
    explicit ConversationBubbleShapeItem(QQuickItem *parent = nullptr);

    bool isUser() const { return m_isUser; }
    void setUser(bool user);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor &color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    bool m_isUser = false;
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::transparent;
    double m_strokeWidth = 0;
};

// The placeholder of an image still being made: a rounded card with a
// diagonal wash of bronze and a dashed border, drawn once per size.
class ConversationImagePlaceholderItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConversationImagePlaceholder)
public:
    static constexpr double cornerRadius = 11;

    explicit ConversationImagePlaceholderItem(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

// The voice composer's level meter. It animates only while recording; at
// rest every bar has the same height, so nothing ticks.
class VoiceInputWaveformItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(VoiceInputWaveform)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QColor activeColor MEMBER m_activeColor NOTIFY levelChanged)
    Q_PROPERTY(QColor idleColor MEMBER m_idleColor NOTIFY levelChanged)
public:
    explicit VoiceInputWaveformItem(QQuickItem *parent = nullptr);

    double level() const { return m_level; }
    void setLevel(double level);
    bool isRecording() const { return m_isRecording; }
    void setRecording(bool recording);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void levelChanged();
    void isRecordingChanged();

private:
    double m_level = 0;
    bool m_isRecording = false;
    QColor m_activeColor = Qt::black;
    QColor m_idleColor = Qt::gray;
    QTimer m_tick;
};

// Texts and measures for QML rows: `ConversationFormat.durationText(42)`.
class ConversationFormatObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConversationFormat)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString durationText(double seconds) const;
    Q_INVOKABLE QString timestampText(const QDateTime &createdAt, const QString &language) const;
    Q_INVOKABLE double imageCardHeight(int pixelWidth, int pixelHeight) const;
    Q_INVOKABLE bool isNearBottom(double contentHeight, double visibleY, double visibleHeight) const;
    Q_INVOKABLE bool chatSkillsOverflow(double contentWidth, double viewportWidth) const;
    // The key of the speech card's status line.
    Q_INVOKABLE QString audioStatusKey(bool playing, bool paused, const QString &state, bool playable) const;
};

} // namespace quorril
