#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The look of the meditation panel's two large buttons: the filled primary
// button and the outlined secondary one, by enabled and pressed state.
class MeditationButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr double cornerRadius = 11;
    static constexpr double borderWidth = 0.8;
    static constexpr double fontSize = 13;

    // Opacity of the bronze fill.
    Q_INVOKABLE static double fillOpacity(bool isPrimary, bool isEnabled, bool isPressed);
    // Opacity of the bronze border; a primary button has none (0).
    Q_INVOKABLE static double borderOpacity(bool isPrimary, bool isEnabled);
    // Opacity of the whole button.
    Q_INVOKABLE static double opacity(bool isEnabled) { return isEnabled ? 1.0 : 0.46; }
};

} // namespace quorril
