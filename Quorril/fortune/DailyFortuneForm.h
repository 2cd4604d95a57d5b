#pragma once

#include "DailyFortuneRequest.h"
#include "FortuneFormModel.h"
#include "l10n/L10nKey.h"

#include <functional>

namespace quorril {

// The daily-fortune form: the shared fields, the sixteen daily topics and a
// submit title chosen by the host (reading today's fortune, or saving the
// profile of a fortune reminder).
class DailyFortuneForm final : public quorril::FortuneFormModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by DailyFortuneWindowController.")
public:
    using OnSubmit = std::function<void(const DailyFortuneRequest &request, AppLanguage language)>;

    DailyFortuneForm(FortuneFormContext context, L10nKey submitTitleKey, OnSubmit onSubmit,
                     QObject *parent = nullptr);

    L10nKey submitTitleKey() const { return m_submitTitleKey; }
    QString submitTitleKeyName() const override { return rawValue(m_submitTitleKey); }

    // Builds the request, stores the draft (own-topic field emptied) and hands
    // the request on; the form itself stays as it is.
    void submit() override;

protected:
    const QList<FortuneTopic> &topicTable() const override { return DailyFortuneTopic::suggestions(); }
    void saveDraft() override;
    void saveCustomTopics() override;

private:
    L10nKey m_submitTitleKey;
    OnSubmit m_onSubmit;
};

} // namespace quorril
