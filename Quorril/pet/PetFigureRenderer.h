#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace quorril {

// The character's two artworks and the eye window through which the
// closed-eye artwork covers the open eyes, in points of the 246 pt box.
struct PetFigureArtwork {
    QImage idle;
    QImage eyesClosed;
    QSizeF eyesOffset;
    QSizeF windowOffset;
    QSizeF blinkWindowSize;
    QSizeF sleepWindowSize;
    qreal featherRadius = 0;
};

// One drawn state of the character: breathing phase, lean in degrees, and
// which eye window applies. `subpixel` is where the box's top-left corner
// falls inside its device pixel.
struct PetFigurePose {
    qreal breathPhase = 0;
    qreal lean = 0;
    bool sleepWindow = false;
    QPointF subpixel;
};

// A drawn pose: the character with its shadow, and the closed eyes cut out
// through the eye window. Origins are in device pixels from the pixel that
// holds the box's top-left corner.
struct PetFigureFrame {
    QImage base;
    QPoint baseOrigin;
    QImage eyes;
    QPoint eyesOrigin;
};

// Draws the character box as the desktop shows it: scaled by 0.75 x the
// character scale and the breath about the middle of its bottom edge, turned
// by the lean, with a soft shadow. The artwork is scaled down once when the
// renderer is made, so a pose costs one small, nearly unscaled drawing.
class PetFigureRenderer {
public:
    static constexpr qreal boxSize = 246;

    PetFigureRenderer(const PetFigureArtwork &artwork, qreal characterScale, qreal devicePixelRatio);

    // Maps box points to points (before the whole-pixel shift).
    static QTransform boxTransform(qreal characterScale, qreal breathPhase, qreal lean);
    // Breath levels per unit of phase for which the height changes by about
    // one device pixel: breathing needs redrawing only between levels.
    static int breathResolution(qreal characterScale, qreal devicePixelRatio);

    // Reads only what the constructor made: any thread may draw poses.
    PetFigureFrame render(const PetFigurePose &pose) const;

private:
    // A pre-scaled image, placed in device pixels relative to the pivot
    // (the middle of the box's bottom edge) of the unbreathing figure.
    struct Layer {
        QImage image;
        QPointF origin;
    };
    Layer scaled(const QImage &image, QSizeF offset) const;
    Layer withShadow(const Layer &figure) const;
    Layer eyesThrough(const Layer &eyes, QSizeF windowSize) const;
    static QImage draw(const QTransform &transform, const Layer &layer, QPoint *origin);

    const PetFigureArtwork m_artwork;
    const qreal m_dpr;
    const qreal m_k; // device pixels per box point
    Layer m_figure; // over its shadow
    Layer m_blinkEyes, m_sleepEyes;
};

} // namespace quorril
