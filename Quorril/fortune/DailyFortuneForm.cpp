/*
 * The daily-fortune variant of the shared fortune form: at construction it restores its fields and
 * own topics from the device's stored draft, it writes them back through the daily stores, and on
 * submit it builds a request and passes it to the host's callback.
 */
#include "DailyFortuneForm.h"

#include "DailyFortuneFormDraft.h"

namespace quorril {

DailyFortuneForm::DailyFortuneForm(FortuneFormContext context, L10nKey submitTitleKey, OnSubmit onSubmit,
                                   QObject *parent)
    : FortuneFormModel(context, parent)
    , m_submitTitleKey(submitTitleKey)
    , m_onSubmit(std::move(onSubmit))
{
    // Only the shared fields of a stored draft are kept; with no draft, restore receives none.
    std::optional<FortuneFormDraftFields> fields;
    if (auto draft = DailyFortuneFormDraftStore::load(context.deviceIMEI, context.preferences))
        fields = *draft;
    restore(fields, DailyFortuneCustomTopicStore::load(context.deviceIMEI, context.preferences));
}

void DailyFortuneForm::saveDraft()
{
    DailyFortuneFormDraftStore::save({currentFields()}, deviceIMEI(), preferences());
}

void DailyFortuneForm::saveCustomTopics()
{
    DailyFortuneCustomTopicStore::save(savedCustomTopics(), deviceIMEI(), preferences());
}

void DailyFortuneForm::submit()
{
    // Gender is checked apart from canSubmit because the request needs an actual value.
    if (!canSubmit() || !gender())
        return;
    const DailyFortuneRequest request{*gender(), birthDate(), birthTime(), selectedTopicIDs(),
                                      chosenCustomTopicsInSavedOrder()};
    DailyFortuneFormDraftStore::save({submittedFields()}, deviceIMEI(), preferences());
    if (m_onSubmit)
        m_onSubmit(request, currentLanguage());
}

} // namespace quorril
