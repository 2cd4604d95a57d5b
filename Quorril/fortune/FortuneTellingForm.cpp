/*
 * Implements the fortune-telling form on top of the shared form model: it restores the device's
 * draft and custom topics when built, keeps the chosen period, and on a valid submit stores the
 * submitted fields as the next draft before handing a request to the callback. Its saveDraft and
 * saveCustomTopics overrides write this form's own stores, with the period added to the shared
 * fields.
 */
#include "FortuneTellingForm.h"

#include "FortuneTellingFormDraft.h"

#include <QVariantMap>

namespace quorril {

FortuneTellingForm::FortuneTellingForm(FortuneFormContext context, OnSubmit onSubmit, QObject *parent)
    : FortuneFormModel(context, parent)
    , m_onSubmit(std::move(onSubmit))
{
    const auto draft = FortuneTellingFormDraftStore::load(context.deviceIMEI, context.preferences);
    std::optional<FortuneFormDraftFields> fields;
    // With no stored draft the shared fields are restored from nullopt and the period stays unset.
    if (draft) {
        fields = *draft;
        m_period = draft->period;
    }
    restore(fields, FortuneTellingCustomTopicStore::load(context.deviceIMEI, context.preferences));
}

void FortuneTellingForm::choosePeriod(const QString &rawValue)
{
    const auto period = FortuneTellingPeriod::fromRawValue(rawValue);
    if (!period || period == m_period)
        return;
    m_period = period;
    Q_EMIT periodChanged();
    fieldDidChange();
}

QVariantList FortuneTellingForm::periodsForView() const
{
    QVariantList list;
    for (const FortuneTellingPeriod period : FortuneTellingPeriod::allCases)
        list.append(QVariant::fromValue(FortuneChoice{period.rawValue(), rawValue(period.titleKey())}));
    return list;
}

void FortuneTellingForm::saveDraft()
{
    FortuneTellingFormDraftStore::save({currentFields(), m_period}, deviceIMEI(), preferences());
}

void FortuneTellingForm::saveCustomTopics()
{
    FortuneTellingCustomTopicStore::save(savedCustomTopics(), deviceIMEI(), preferences());
}

void FortuneTellingForm::submit()
{
    // Gender and period are checked besides canSubmit because the request holds both unwrapped.
    if (!canSubmit() || !gender() || !m_period)
        return;
    const FortuneTellingRequest request{*gender(), birthDate(), birthTime(), *m_period, selectedTopicIDs(),
                                        chosenCustomTopicsInSavedOrder()};
    // The draft is written before the callback runs, so a form built at the next showing starts
    // from what was just submitted.
    FortuneTellingFormDraftStore::save({submittedFields(), m_period}, deviceIMEI(), preferences());
    if (m_onSubmit)
        m_onSubmit(request, currentLanguage());
}

} // namespace quorril
