#pragma once

#include "FortuneFormModel.h"
#include "FortuneTellingPeriod.h"
#include "FortuneTellingRequest.h"

#include <functional>

namespace quorril {

// The fortune-telling form: the shared fields, a period, and the twelve
// fortune-telling topics.
class FortuneTellingForm final : public quorril::FortuneFormModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by FortuneTellingWindowController.")
    Q_PROPERTY(QString period READ periodRawValue NOTIFY periodChanged)
    Q_PROPERTY(QVariantList periods READ periodsForView CONSTANT)
public:
    using OnSubmit = std::function<void(const FortuneTellingRequest &request, AppLanguage language)>;

    FortuneTellingForm(FortuneFormContext context, OnSubmit onSubmit, QObject *parent = nullptr);

    std::optional<FortuneTellingPeriod> period() const { return m_period; }
    QString periodRawValue() const { return m_period ? m_period->rawValue() : QString(); }
    // Choosing the chosen period again changes nothing; there is no way back to none.
    Q_INVOKABLE void choosePeriod(const QString &rawValue);
    // One {id, titleKey} per period, in order.
    QVariantList periodsForView() const;

    void submit() override;
    QString submitTitleKeyName() const override { return rawValue(L10nKey::fortuneTellingCalculate); }

Q_SIGNALS:
    void periodChanged();

protected:
    const QList<FortuneTopic> &topicTable() const override { return FortuneTellingTopic::suggestions(); }
    bool hasFormSpecificChoices() const override { return m_period.has_value(); }
    void saveDraft() override;
    void saveCustomTopics() override;

private:
    std::optional<FortuneTellingPeriod> m_period;
    OnSubmit m_onSubmit;
};

} // namespace quorril
