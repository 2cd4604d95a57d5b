#pragma once

#include "foundation/Clock.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <functional>
#include <optional>

class QMouseEvent;

namespace quorril {

class PetHitTestState;
class PetPanel;

// Decides what a press on the pet panel means: reminder bubble buttons, the
// bubble, the interaction card, or the character, whose press either drags
// the panel or becomes a primary click. Everything else goes to the hosted
// pet view. Also answers which part of the panel takes the pointer at all,
// which becomes the panel's input region.
class DraggableHostingView : public QObject {
    Q_OBJECT
public:
    explicit DraggableHostingView(PetPanel *panel, Clock &clock = Clock::system());

    void setHitTestState(PetHitTestState *state);
    PetHitTestState *hitTestState() const { return m_hitTestState; }
    // The artwork name of the selected character, for the alpha mask.
    void setArtworkName(std::function<QString()> artworkName) { m_artworkName = std::move(artworkName); }
    QString artworkName() const;

    std::function<void()> onCharacterDragStarted;
    std::function<void()> onCharacterDragEnded;
    bool isDraggingCharacter() const { return m_isDraggingCharacter; }

    // Left-button press, drag and release in panel coordinates with global
    // positions; true when consumed here, false when the pet view gets it.
    bool mouseDown(const QPointF &position, const QPointF &globalPosition, quint64 timestamp);
    bool mouseDragged(const QPointF &globalPosition);
    bool mouseUp(const QPointF &globalPosition);

    // For a desktop point: should the panel take the pointer there?
    bool shouldReceiveMouse(const QPointF &globalPosition);
    // The panel area that takes the pointer: opaque character pixels and the
    // open overlays (the whole panel while the card or the bubble is open).
    QRegion acceptanceRegion();
    bool isOpaqueCharacterPixel(const QPointF &position);

    QRectF measuredInteractionCardRect() const;
    QRectF measuredQuickActionsRect() const;

Q_SIGNALS:
    // The acceptance region may have changed.
    void acceptanceChanged();

private:
    bool handleReminderActionMouseDown(const QPointF &p);
    bool handleReminderBubbleMouseDown(const QPointF &p);
    bool handleInteractionCardMouseDown(const QPointF &p);
    bool isPositionLocked() const;
    double characterScale() const;
    QRectF bounds() const;
    int clickCount(const QPointF &globalPosition, quint64 timestamp);
    QRegion characterRegion(const QRectF &bounds);

    QPointer<PetPanel> m_panel;
    Clock &m_clock;
    QPointer<PetHitTestState> m_hitTestState;
    std::function<QString()> m_artworkName;
    bool m_isDraggingCharacter = false;

    // The running press on the character.
    QPointF m_pressStart;
    QPointF m_windowOriginAtPress;
    bool m_movedInPress = false;
    bool m_dragStartReported = false;
    int m_pressClickCount = 1;

    // The opaque pixels of the character at rest, kept per alpha bitmap, scale and panel size.
    struct CharacterRegion {
        qint64 bitmapKey = 0;
        double scale = 0;
        QSizeF bounds;
        QRegion region;
    };
    std::optional<CharacterRegion> m_characterRegion;

    QPointF m_lastPressPosition;
    quint64 m_lastPressTime = 0;
    int m_lastClickCount = 0;
};

} // namespace quorril
