#pragma once

#include "FortuneTopic.h"
#include "l10n/AppLanguage.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

// The pieces that both fortune prompts are made of.
namespace quorril::FortunePrompt {

// The titles of the chosen table topics in table order (unknown ids add
// nothing), then every custom topic as typed, joined with "、" in Chinese and
// ", " in English.
QString focus(const QList<FortuneTopic> &table, const QSet<QString> &topicIDs, const QStringList &customTopics,
              AppLanguage language);

// The instant's day and wall-clock time in the user's current time zone,
// read at the moment of rendering: "%04d-%02d-%02d" and "%02d:%02d".
QString formattedDate(const QDateTime &instant);
QString formattedTime(const QDateTime &instant);

} // namespace quorril::FortunePrompt
