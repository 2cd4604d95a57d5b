#pragma once

#include "DailyFortuneGender.h"
#include "DateTimeInput.h"
#include "FortuneFormDraftFields.h"
#include "FortuneTopic.h"
#include "l10n/AppLanguage.h"
#include "characters/PetCharacter.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quorril {

class Clock;
class ConversationActivityState;
class Preferences;

// Where a form is built: the character, its device identity (which scopes the
// draft and the saved topics), and the shared objects it reads.
struct FortuneFormContext {
    PetCharacter character;
    std::optional<QString> deviceIMEI;
    Preferences &preferences;
    ConversationActivityState &conversationActivity;
    Clock &clock;
};

// The state both fortune forms share: gender, birth date and time, preset and
// saved topics, the own-topic field. Every change of a saved field stores the
// draft at once; building the form writes nothing. Main thread only.
class FortuneFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by a fortune window.")
    Q_PROPERTY(QString gender READ genderRawValue NOTIFY genderChanged)
    Q_PROPERTY(int birthYear READ birthYear NOTIFY birthDateChanged)
    Q_PROPERTY(int birthMonth READ birthMonth NOTIFY birthDateChanged)
    Q_PROPERTY(int birthDay READ birthDay NOTIFY birthDateChanged)
    Q_PROPERTY(int birthHour READ birthHour NOTIFY birthTimeChanged)
    Q_PROPERTY(int birthMinute READ birthMinute NOTIFY birthTimeChanged)
    Q_PROPERTY(QStringList selectedTopicIDs READ selectedTopicIDList NOTIFY selectedTopicIDsChanged)
    Q_PROPERTY(QStringList savedCustomTopics READ savedCustomTopics NOTIFY savedCustomTopicsChanged)
    Q_PROPERTY(QStringList selectedCustomTopics READ selectedCustomTopicList NOTIFY selectedCustomTopicsChanged)
    Q_PROPERTY(QString customTopicDraft READ customTopicDraft WRITE setCustomTopicDraft NOTIFY customTopicDraftChanged)
    Q_PROPERTY(bool canAddCustomTopic READ canAddCustomTopic NOTIFY canAddCustomTopicChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QVariantList genders READ gendersForView CONSTANT)
    Q_PROPERTY(QVariantList topics READ topicsForView CONSTANT)
    Q_PROPERTY(QString submitTitleKey READ submitTitleKeyName CONSTANT)
    Q_PROPERTY(QString nameKey READ nameKey CONSTANT)
    Q_PROPERTY(QString glyphKey READ glyphKey CONSTANT)

public:
    ~FortuneFormModel() override;

    PetCharacter character() const { return m_context.character; }
    const std::optional<QString> &deviceIMEI() const { return m_context.deviceIMEI; }

    std::optional<DailyFortuneGender> gender() const { return m_gender; }
    QString genderRawValue() const { return m_gender ? m_gender->rawValue() : QString(); }
    QDateTime birthDate() const { return m_birthDate; }
    QDateTime birthTime() const { return m_birthTime; }
    int birthYear() const { return m_birthDate.toLocalTime().date().year(); }
    int birthMonth() const { return m_birthDate.toLocalTime().date().month(); }
    int birthDay() const { return m_birthDate.toLocalTime().date().day(); }
    int birthHour() const { return m_birthTime.toLocalTime().time().hour(); }
    int birthMinute() const { return m_birthTime.toLocalTime().time().minute(); }
    const QSet<QString> &selectedTopicIDs() const { return m_selectedTopicIDs; }
    QStringList selectedTopicIDList() const;
    const QStringList &savedCustomTopics() const { return m_savedCustomTopics; }
    const QSet<QString> &selectedCustomTopics() const { return m_selectedCustomTopics; }
    QStringList selectedCustomTopicList() const;
    QString customTopicDraft() const { return m_customTopicDraft; }
    void setCustomTopicDraft(const QString &text);

    // Choosing the chosen gender again changes nothing; there is no way back to none.
    Q_INVOKABLE void chooseGender(const QString &rawValue);
    // Refused (false) for a day that does not exist or lies after today; the
    // time of day of the current value is kept.
    Q_INVOKABLE bool setBirthDate(int year, int month, int day);
    // Any valid hour and minute; the day of the current value is kept.
    Q_INVOKABLE bool setBirthTime(int hour, int minute);
    // The latest day a birth date may be: today.
    Q_INVOKABLE quorril::FieldDate latestBirthDate() const;
    Q_INVOKABLE void toggleTopic(const QString &id);
    Q_INVOKABLE void toggleCustomTopic(const QString &topic);

    bool canAddCustomTopic() const;
    // Saves the trimmed field text as a new, selected own topic and empties the field.
    Q_INVOKABLE void addCustomTopic();
    // Removes every copy of the topic and its selection; asks nothing.
    Q_INVOKABLE void removeCustomTopic(const QString &topic);

    bool canSubmit() const;
    // The raw name of the submit button's title key.
    virtual QString submitTitleKeyName() const = 0;
    Q_INVOKABLE virtual void submit() = 0;

    // FortuneChoice values, as the view shows them.
    static QVariantList gendersForView();
    QVariantList topicsForView() const { return fortuneTopicsForViews(topicTable()); }
    QString nameKey() const;
    QString glyphKey() const;

    // "chinese" stored selects Chinese, any other text English.
    AppLanguage currentLanguage() const;

Q_SIGNALS:
    void genderChanged();
    void birthDateChanged();
    void birthTimeChanged();
    void selectedTopicIDsChanged();
    void savedCustomTopicsChanged();
    void selectedCustomTopicsChanged();
    void customTopicDraftChanged();
    void canAddCustomTopicChanged();
    void canSubmitChanged();

protected:
    explicit FortuneFormModel(FortuneFormContext context, QObject *parent = nullptr);

    // Fills the fields from a draft (or the defaults without one) and the saved topics.
    void restore(const std::optional<FortuneFormDraftFields> &draft, QStringList savedTopics);
    // The current fields as a draft; the three collections always present.
    FortuneFormDraftFields currentFields() const;
    // The own topics chosen, in saved order (oldest first).
    QStringList chosenCustomTopicsInSavedOrder() const;
    // Stores the draft a submission leaves: the chosen own topics and an empty field.
    FortuneFormDraftFields submittedFields() const;

    // A saved field changed: store the draft.
    void fieldDidChange();
    void submitStateMayHaveChanged() { Q_EMIT canSubmitChanged(); }

    virtual const QList<FortuneTopic> &topicTable() const = 0;
    virtual bool hasFormSpecificChoices() const { return true; }
    virtual void saveDraft() = 0;
    virtual void saveCustomTopics() = 0;

    Preferences &preferences() const { return m_context.preferences; }

private:
    FortuneFormContext m_context;
    std::optional<DailyFortuneGender> m_gender;
    QDateTime m_birthDate;
    QDateTime m_birthTime;
    QSet<QString> m_selectedTopicIDs;
    QStringList m_savedCustomTopics;
    QSet<QString> m_selectedCustomTopics;
    QString m_customTopicDraft;
};

} // namespace quorril
