#pragma once

#include <QString>
#include <optional>

namespace quorril::IMEIScopedStorage {

// A device identity as a file-name-safe folder name: white space trimmed,
// letters, marks, digits, "-" and "_" kept, every other character replaced by
// "_". None when nothing remains.
std::optional<QString> fileComponent(const std::optional<QString> &imei);

} // namespace quorril::IMEIScopedStorage
