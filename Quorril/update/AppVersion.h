#pragma once

#include <QList>
#include <QString>

namespace quorril::AppVersion {

// The running program's version: the project version, "1.0.0" when none is set.
QString current();

// Three-way comparison of dotted versions: negative when `a` is older, 0 when
// the same (missing components count 0), positive when `a` is newer. The
// numbers are those before a pre-release tag; where they agree, a
// pre-release ("2.0.0-rc1") is older than its release, and two pre-releases
// compare by their tags ("rc2" before "rc10").
int compare(const QString &a, const QString &b);

// The pre-release tag: what follows the first "-", up to a "+"; empty for none.
QString preRelease(const QString &version);

// The numeric components: pieces between dots (empty ones dropped), each read
// from its leading digits; a piece without any, or one that overflows, counts 0.
QList<qint64> components(const QString &version);

} // namespace quorril::AppVersion
