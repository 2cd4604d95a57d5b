#pragma once

#include "ScreenInfo.h"

#include <QObject>
#include <optional>

namespace quorril {

// The screens the pet can live on, in the platform's order. Tests use a fake.
class ScreenList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ScreenInfoList screens() const = 0;
    // The main screen; the first one when the platform names none.
    virtual std::optional<ScreenInfo> mainScreen() const;

Q_SIGNALS:
    // A screen was added or removed, or a geometry changed.
    void screensChanged();
};

} // namespace quorril
