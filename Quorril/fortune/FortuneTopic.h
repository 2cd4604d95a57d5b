#pragma once

#include "l10n/L10nKey.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace quorril {

// A preset topic of a fortune form: its id, which requests and drafts keep,
// and the key of its title.
struct FortuneTopic {
    QString id;
    L10nKey titleKey;

    friend bool operator==(const FortuneTopic &, const FortuneTopic &) = default;
};

// The sixteen topics of the daily fortune, in the order the form shows them
// and the prompt lists them.
struct DailyFortuneTopic {
    static const QList<FortuneTopic> &suggestions();
};

// The twelve topics of the fortune telling, in form and prompt order.
struct FortuneTellingTopic {
    static const QList<FortuneTopic> &suggestions();
};

// A table for views: one {id, titleKey} map per topic, the key by its raw name.
QVariantList fortuneTopicsForViews(const QList<FortuneTopic> &topics);

} // namespace quorril
