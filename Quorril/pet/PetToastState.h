#pragma once

#include "PetToast.h"
#include "PetDelayedTask.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quorril {

class PetViewModel;

// The transient message under the character; it expires after 3.6 s.
class PetToastState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet view model")
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(QString systemImage READ systemImage NOTIFY toastChanged)
    Q_PROPERTY(QString message READ message NOTIFY toastChanged)

public:
    explicit PetToastState(PetViewModel &pet);
    ~PetToastState() override;

    std::optional<PetToast> toast() const { return m_toast; }
    bool hasToast() const { return m_toast.has_value(); }
    QString systemImage() const { return m_toast ? m_toast->systemImage : QString(); }
    QString message() const { return m_toast ? m_toast->message : QString(); }

    // Shows the toast in place of the interaction card and restarts the expiry.
    void show(const PetToast &toast);
    void clear();

Q_SIGNALS:
    void toastChanged();

private:
    void setToast(std::optional<PetToast> toast);

    PetViewModel &m_pet;
    std::optional<PetToast> m_toast;
    PetDelayedTask m_expiryTask;
};

} // namespace quorril
