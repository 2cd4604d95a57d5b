#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The selected character's door colours for the edge-dock indicator,
// following the stored selection.
class PetEdgeDockPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor opening READ opening NOTIFY changed)
    Q_PROPERTY(QColor woodLight READ woodLight NOTIFY changed)
    Q_PROPERTY(QColor woodMid READ woodMid NOTIFY changed)
    Q_PROPERTY(QColor woodDark READ woodDark NOTIFY changed)
public:
    explicit PetEdgeDockPalette(QObject *parent = nullptr);
    QColor opening() const;
    QColor woodLight() const;
    QColor woodMid() const;
    QColor woodDark() const;
Q_SIGNALS:
    void changed();
};

} // namespace quorril
