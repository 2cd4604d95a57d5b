#pragma once

#include "PetFigureRenderer.h"

#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace quorril {

// The character in its 246 pt box: breathing, leaning, blinking through the
// eye window. Each pose is drawn once into an image at the device's pixel
// size and kept (a few dozen at most), so that idle breathing costs no more
// than copying a cached image, and only when the breath moves a pixel.
class PetFigureItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The model's artwork map: idle, eyesClosed, sourceOffset, maskOffset,
    // blinkMaskSize, sleepMaskSize, maskFeatherRadius.
    Q_PROPERTY(QVariantMap artwork READ artwork WRITE setArtwork NOTIFY artworkChanged)
    Q_PROPERTY(double characterScale READ characterScale WRITE setCharacterScale NOTIFY poseChanged)
    Q_PROPERTY(double breathPhase READ breathPhase WRITE setBreathPhase NOTIFY poseChanged)
    Q_PROPERTY(double lean READ lean WRITE setLean NOTIFY poseChanged)
    Q_PROPERTY(bool sleeping READ sleeping WRITE setSleeping NOTIFY poseChanged)
    Q_PROPERTY(double shiftX READ shiftX WRITE setShiftX NOTIFY placementChanged)
    Q_PROPERTY(double shiftY READ shiftY WRITE setShiftY NOTIFY placementChanged)
    Q_PROPERTY(double eyesOpacity READ eyesOpacity WRITE setEyesOpacity NOTIFY placementChanged)
    Q_PROPERTY(int breathResolution READ breathResolution NOTIFY breathResolutionChanged)

public:
    explicit PetFigureItem(QQuickItem *parent = nullptr);
    ~PetFigureItem() override;

    QVariantMap artwork() const { return m_artworkMap; }
    void setArtwork(const QVariantMap &artwork);
    double characterScale() const { return m_characterScale; }
    void setCharacterScale(double value);
    double breathPhase() const { return m_breathPhase; }
    void setBreathPhase(double value);
    double lean() const { return m_lean; }
    void setLean(double value);
    bool sleeping() const { return m_sleeping; }
    void setSleeping(bool value);
    double shiftX() const { return m_shift.x(); }
    void setShiftX(double value);
    double shiftY() const { return m_shift.y(); }
    void setShiftY(double value);
    double eyesOpacity() const { return m_eyesOpacity; }
    void setEyesOpacity(double value);
    int breathResolution() const;

    // Poses drawn so far and still kept (tests).
    int cachedPoseCount() const { return int(m_frames.size()); }

    static constexpr int maximumCachedPoses = 24;

Q_SIGNALS:
    void artworkChanged();
    void poseChanged();
    void placementChanged();
    void breathResolutionChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Key {
        int breathLevel;
        int leanSteps;
        bool sleepWindow;
        int subpixelX, subpixelY;
        bool operator==(const Key &) const = default;
    };
    struct Entry {
        Key key;
        PetFigureFrame frame;
        quint64 baseId, eyesId;
    };
    qreal devicePixelRatio() const;
    void setPoseValue(double &member, double value);
    void invalidateRenderer();
    QPointF deviceOrigin() const;

    QVariantMap m_artworkMap;
    double m_characterScale = 1;
    double m_breathPhase = 0;
    double m_lean = 0;
    bool m_sleeping = false;
    QPointF m_shift;
    double m_eyesOpacity = 0;

    std::unique_ptr<PetFigureRenderer> m_renderer;
    QList<Entry> m_frames; // most recently used first
    bool m_dropTextures = false;
};

} // namespace quorril
