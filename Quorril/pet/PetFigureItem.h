#pragma once

#include "PetBoxItem.h"
#include "PetFigureRenderer.h"

#include <QVariantMap>
#include <future>
#include <memory>

namespace quorril {

// The character in its 246 pt box: breathing, leaning, blinking through the
// eye window. Each pose is drawn once into an image at the device's pixel
// size and kept (a few dozen at most), so that idle breathing costs no more
// than copying a cached image, and only when the breath moves a pixel.
class PetFigureItem : public quorril::PetBoxItem {
    Q_OBJECT
    QML_ELEMENT
    // The model's artwork map: idle, eyesClosed, sourceOffset, maskOffset,
    // blinkMaskSize, sleepMaskSize, maskFeatherRadius.
    Q_PROPERTY(QVariantMap artwork READ artwork WRITE setArtwork NOTIFY artworkChanged)
    Q_PROPERTY(double breathPhase READ breathPhase WRITE setBreathPhase NOTIFY breathChanged)
    Q_PROPERTY(bool sleeping READ sleeping WRITE setSleeping NOTIFY sleepingChanged)
    Q_PROPERTY(double eyesOpacity READ eyesOpacity WRITE setEyesOpacity NOTIFY eyesOpacityChanged)
    Q_PROPERTY(int breathResolution READ breathResolution NOTIFY poseChanged)

public:
    explicit PetFigureItem(QQuickItem *parent = nullptr);
    ~PetFigureItem() override;

    QVariantMap artwork() const { return m_artworkMap; }
    void setArtwork(const QVariantMap &artwork);
    double breathPhase() const { return m_breathPhase; }
    void setBreathPhase(double value);
    bool sleeping() const { return m_sleeping; }
    void setSleeping(bool value);
    double eyesOpacity() const { return m_eyesOpacity; }
    void setEyesOpacity(double value);
    int breathResolution() const;

    // Poses drawn so far and still kept (tests).
    int cachedPoseCount() const { return int(m_frames.size()); }

    static constexpr int maximumCachedPoses = 24;

Q_SIGNALS:
    void artworkChanged();
    void breathChanged();
    void sleepingChanged();
    void eyesOpacityChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void dropImages() override;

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
    // A renderer being made on a worker thread for this scale and pixel ratio.
    struct Preparation {
        std::future<std::unique_ptr<PetFigureRenderer>> renderer;
        qreal characterScale = 0, devicePixelRatio = 0;
    };

    PetFigureArtwork artworkPlacement() const;
    void prepareRenderer();
    std::unique_ptr<PetFigureRenderer> takePreparedRenderer();

    QVariantMap m_artworkMap;
    double m_breathPhase = 0;
    bool m_sleeping = false;
    double m_eyesOpacity = 0;

    std::unique_ptr<PetFigureRenderer> m_renderer;
    Preparation m_preparation;
    QList<Entry> m_frames; // most recently used first
};

} // namespace quorril
