/*
 * Declares the row model and the editor view model that QML binds to. The view model reads the
 * store's list, builds one Row per reminder and hands them to the row model it owns, which QML
 * reaches through the rows property; each property names the signal that announces its change. Its
 * environment pointers may be left null, and defaults take their place.
 */
#pragma once

#include "DailyAlmanacReminder.h"
#include "DailyAlmanacReminderStore.h"
#include "characters/PetCharacter.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace quorril {

class NotificationCenter;
class Clock;
class DailyAlmanacReminderDeliveryCenter;
class Preferences;

// The saved reminders of one editor, in the store's order.
class ReminderRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the reminder editor.")
public:
    // Roles start above Qt::UserRole so they cannot collide with Qt's own roles; roleNames gives
    // each its QML name.
    enum Role { ReminderIdRole = Qt::UserRole + 1, IsOnceRole, TimeTextRole, ScheduleTextRole, HasSavedContentRole };

    using QAbstractListModel::QAbstractListModel;
    // One row per saved reminder, its texts already rendered in the displayed language.
    struct Row {
        QString reminderId;
        bool isOnce = false;
        QString timeText;
        QString scheduleText;
        bool hasSavedContent = false;
    };
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

// The state behind one reminder editor: schedule choice, the add card with
// its message, the list of saved reminders and the confirmed deletion. The
// fortune editor asks for the fortune profile before it stores a reminder.
class DailyAlmanacReminderViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the reminder window.")
    Q_PROPERTY(bool isFortune READ isFortune CONSTANT)
    Q_PROPERTY(QString editorMode READ editorMode NOTIFY editorModeChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY selectedDateTimeChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY selectedDateTimeChanged)
    Q_PROPERTY(QList<bool> weekdayChecks READ weekdayChecks NOTIFY repeatWeekdaysChanged)
    Q_PROPERTY(bool hasAddError READ hasAddError NOTIFY addErrorChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY addErrorChanged)
    Q_PROPERTY(quorril::ReminderRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(bool isDeleteConfirmationPresented READ isDeleteConfirmationPresented NOTIFY pendingDeletionChanged)
public:
    // Shows the profile form; calls the completion with the submitted profile, or never.
    using ProfileCollector = std::function<void(std::function<void(const ReminderFortuneProfile &)>)>;
    // Null clock and preferences are replaced in the constructor by the system clock and the
    // standard preferences; null centers are replaced by the shared ones at each use.
    struct Environment {
        Preferences *preferences = nullptr; // the language setting
        Clock *clock = nullptr;
        NotificationCenter *notificationCenter = nullptr;
        DailyAlmanacReminderDeliveryCenter *deliveryCenter = nullptr;
    };

    DailyAlmanacReminderViewModel(DailyAlmanacReminderStore &store, PetCharacter character,
                                  PetReminderContentKind contentKind, ProfileCollector collectFortuneProfile,
                                  Environment environment, QObject *parent = nullptr);

    // Fixed by the content kind given at construction, hence a constant property.
    bool isFortune() const { return m_contentKind == PetReminderContentKind::dailyFortune; }
    QString editorMode() const { return m_onceMode ? QStringLiteral("once") : QStringLiteral("repeatSchedule"); }
    QDateTime selectedDateTime() const { return m_selectedDateTime; }
    QString dateText() const;
    QString timeText() const;
    QList<bool> weekdayChecks() const;
    QSet<int> repeatWeekdays() const { return m_repeatWeekdays; }
    std::optional<DailyAlmanacReminderAddResult> addError() const { return m_addError; }
    bool hasAddError() const { return m_addError.has_value(); }
    QString messageText() const;
    ReminderRowsModel *rows() { return &m_rows; }
    // Notified by rowsChanged, which follows every rebuild of the rows.
    int count() const { return m_rows.rowCount(); }
    bool isDeleteConfirmationPresented() const { return m_reminderPendingDeletion.has_value(); }
    AppLanguage language() const;

    Q_INVOKABLE void chooseMode(const QString &mode);
    // "yyyy-MM-dd" and "HH:mm" in local time; false (nothing changes) when not a date or time.
    Q_INVOKABLE bool setDateText(const QString &text);
    Q_INVOKABLE bool setTimeText(const QString &text);
    // Not invokable from QML, unlike the text setters; clears the message like every other form
    // edit.
    void setSelectedDateTime(const QDateTime &date);
    Q_INVOKABLE void toggleWeekday(int weekday);
    Q_INVOKABLE void addReminder();
    Q_INVOKABLE void requestDeletion(const QString &reminderId);
    Q_INVOKABLE void confirmDeletePendingReminder();
    Q_INVOKABLE void cancelDeletion();
    Q_INVOKABLE void presentSavedReminder(const QString &reminderId);

Q_SIGNALS:
    void editorModeChanged();
    void selectedDateTimeChanged();
    void repeatWeekdaysChanged();
    void addErrorChanged();
    void rowsChanged();
    void pendingDeletionChanged();

private:
    void setAddError(std::optional<DailyAlmanacReminderAddResult> error);
    void finishAdd(DailyAlmanacReminderAddResult result);
    void addFortuneReminder();
    void refreshRows();
    QDateTime now() const;
    QDateTime defaultDateTime() const;

    // A weak pointer, because the store can be destroyed before the editor; code that uses it
    // tests it first or runs only after such a test.
    QPointer<DailyAlmanacReminderStore> m_store;
    PetCharacter m_character;
    PetReminderContentKind m_contentKind;
    ProfileCollector m_collectFortuneProfile;
    Environment m_environment;
    // Editors open in once mode; the repeating weekdays start from
    // DailyAlmanacReminder::allWeekdays().
    bool m_onceMode = true;
    QDateTime m_selectedDateTime;
    QSet<int> m_repeatWeekdays = DailyAlmanacReminder::allWeekdays();
    // Empty means no message; otherwise the store's refusal from the last add.
    std::optional<DailyAlmanacReminderAddResult> m_addError;
    // Holds a value from a deletion request until its confirmation or cancellation; the
    // confirmation shows while it does.
    std::optional<QUuid> m_reminderPendingDeletion;
    // Owned by value, so the pointer returned by the rows property lives as long as the editor.
    ReminderRowsModel m_rows;
};

} // namespace quorril
