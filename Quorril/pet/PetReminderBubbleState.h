#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class PetViewModel;

// The reminder bubble over the character: the current delivery of the queue,
// its caption (expanded or one line), dismissing it and opening its image.
class PetReminderBubbleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet view model")
    Q_PROPERTY(bool hasReminder READ hasReminder NOTIFY reminderChanged)
    Q_PROPERTY(QString text READ text NOTIFY reminderChanged)
    Q_PROPERTY(QUrl imageURL READ imageURL NOTIFY reminderChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY reminderChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY reminderChanged)
    Q_PROPERTY(bool isCaptionExpanded READ isCaptionExpanded NOTIFY isCaptionExpandedChanged)

public:
    explicit PetReminderBubbleState(PetViewModel &pet);

    bool hasReminder() const;
    QString text() const;
    QUrl imageURL() const;
    bool hasImage() const { return !imageURL().isEmpty(); }
    QString symbol() const;
    bool isCaptionExpanded() const { return m_isCaptionExpanded; }

    // Mirrors the bubble's state into the window's hit testing.
    void publishToHitTesting();

    Q_INVOKABLE void toggleCaption();
    Q_INVOKABLE void dismissCurrentDelivery();
    Q_INVOKABLE void openCurrentImage();

Q_SIGNALS:
    void reminderChanged();
    void isCaptionExpandedChanged();

private:
    void queueChanged();
    void setCaptionExpanded(bool value);

    PetViewModel &m_pet;
    bool m_isCaptionExpanded = true;
};

} // namespace quorril
