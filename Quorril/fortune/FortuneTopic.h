#pragma once

#include "l10n/L10nKey.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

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

// One choice as a form's view shows it: a topic or a period, by its id and
// the raw name of its title's key.
struct FortuneChoice {
    Q_GADGET
    QML_VALUE_TYPE(fortuneChoice)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString titleKey MEMBER titleKey)
public:
    QString id;
    QString titleKey;
};

// A table for views: one FortuneChoice per topic.
QVariantList fortuneTopicsForViews(const QList<FortuneTopic> &topics);

} // namespace quorril
