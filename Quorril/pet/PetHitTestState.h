#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QVariantMap>

namespace quorril {

// What the pet view reports to the window side: which overlays are open and
// where their frames and buttons lie, in the pet view's own coordinates
// (origin top left, y down). A null QRectF means "not shown / not measured".
// The window side reads the current values when it needs them; `changed` lets
// it recompute the panel's input region only when something moved.
class PetHitTestState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the pet window controller")
    Q_PROPERTY(bool areQuickActionsVisible READ areQuickActionsVisible WRITE setAreQuickActionsVisible NOTIFY changed)
    Q_PROPERTY(QRectF quickActionsFrame READ quickActionsFrame WRITE setQuickActionsFrame NOTIFY changed)
    Q_PROPERTY(bool isInteractionCardVisible READ isInteractionCardVisible WRITE setInteractionCardVisible NOTIFY changed)
    Q_PROPERTY(QRectF interactionCardFrame READ interactionCardFrame WRITE setInteractionCardFrame NOTIFY changed)
    Q_PROPERTY(QRectF interactionCardCloseButtonFrame READ interactionCardCloseButtonFrame WRITE
                   setInteractionCardCloseButtonFrame NOTIFY changed)
    Q_PROPERTY(QVariantMap interactionCardActionFrames READ interactionCardActionFrames WRITE
                   setInteractionCardActionFrames NOTIFY changed)
    Q_PROPERTY(bool isReminderBubbleVisible READ isReminderBubbleVisible WRITE setReminderBubbleVisible NOTIFY changed)
    Q_PROPERTY(QRectF reminderBubbleFrame READ reminderBubbleFrame WRITE setReminderBubbleFrame NOTIFY changed)
    Q_PROPERTY(QRectF reminderCloseButtonFrame READ reminderCloseButtonFrame WRITE setReminderCloseButtonFrame NOTIFY changed)
    Q_PROPERTY(QRectF reminderCaptionToggleFrame READ reminderCaptionToggleFrame WRITE setReminderCaptionToggleFrame
                   NOTIFY changed)
    Q_PROPERTY(QRectF reminderImageButtonFrame READ reminderImageButtonFrame WRITE setReminderImageButtonFrame NOTIFY changed)
    Q_PROPERTY(bool isReminderCaptionExpanded READ isReminderCaptionExpanded WRITE setReminderCaptionExpanded NOTIFY changed)
    Q_PROPERTY(bool isPositionLocked READ isPositionLocked WRITE setPositionLocked NOTIFY changed)
    Q_PROPERTY(double characterScale READ characterScale WRITE setCharacterScale NOTIFY changed)
    Q_PROPERTY(QRectF screenArea READ screenArea NOTIFY screenAreaChanged)

public:
    using QObject::QObject;

    bool areQuickActionsVisible() const { return m_areQuickActionsVisible; }
    QRectF quickActionsFrame() const { return m_quickActionsFrame; }
    bool isInteractionCardVisible() const { return m_isInteractionCardVisible; }
    QRectF interactionCardFrame() const { return m_interactionCardFrame; }
    QRectF interactionCardCloseButtonFrame() const { return m_interactionCardCloseButtonFrame; }
    QVariantMap interactionCardActionFrames() const { return m_interactionCardActionFrames; }
    bool isReminderBubbleVisible() const { return m_isReminderBubbleVisible; }
    QRectF reminderBubbleFrame() const { return m_reminderBubbleFrame; }
    QRectF reminderCloseButtonFrame() const { return m_reminderCloseButtonFrame; }
    QRectF reminderCaptionToggleFrame() const { return m_reminderCaptionToggleFrame; }
    QRectF reminderImageButtonFrame() const { return m_reminderImageButtonFrame; }
    bool isReminderCaptionExpanded() const { return m_isReminderCaptionExpanded; }
    bool isPositionLocked() const { return m_isPositionLocked; }
    double characterScale() const { return m_characterScale; }
    // The part of the panel that its screen shows (panel coordinates), set by
    // the window side; overlays stay inside it. Null: not known.
    QRectF screenArea() const { return m_screenArea; }
    void setScreenArea(const QRectF &area);

    void setAreQuickActionsVisible(bool visible);
    void setQuickActionsFrame(const QRectF &frame);
    // Hiding the card also forgets its frames, so a press on its former place
    // is no longer routed to it.
    void setInteractionCardVisible(bool visible);
    void setInteractionCardFrame(const QRectF &frame);
    void setInteractionCardCloseButtonFrame(const QRectF &frame);
    void setInteractionCardActionFrames(const QVariantMap &frames);
    void setReminderBubbleVisible(bool visible);
    void setReminderBubbleFrame(const QRectF &frame);
    void setReminderCloseButtonFrame(const QRectF &frame);
    void setReminderCaptionToggleFrame(const QRectF &frame);
    void setReminderImageButtonFrame(const QRectF &frame);
    // The reminder queue became empty: all four reminder frames go at once.
    Q_INVOKABLE void clearReminderFrames();
    void setReminderCaptionExpanded(bool expanded);
    void setPositionLocked(bool locked);
    void setCharacterScale(double scale);

    // The card action whose frame contains `point` (first by identifier), or empty.
    QString interactionCardActionAt(const QPointF &point) const;

Q_SIGNALS:
    void changed();
    // Apart from changed(): a move alone does not change what takes the pointer.
    void screenAreaChanged();

private:
    template <typename T>
    void assign(T &field, const T &value);

    bool m_areQuickActionsVisible = false;
    QRectF m_quickActionsFrame;
    bool m_isInteractionCardVisible = false;
    QRectF m_interactionCardFrame;
    QRectF m_interactionCardCloseButtonFrame;
    QVariantMap m_interactionCardActionFrames;
    bool m_isReminderBubbleVisible = false;
    QRectF m_reminderBubbleFrame;
    QRectF m_reminderCloseButtonFrame;
    QRectF m_reminderCaptionToggleFrame;
    QRectF m_reminderImageButtonFrame;
    bool m_isReminderCaptionExpanded = true;
    bool m_isPositionLocked = false;
    double m_characterScale = 1.0;
    QRectF m_screenArea;
};

} // namespace quorril
