#pragma once

#include <QLoggingCategory>

// The music player's log: each failure that the window shows as a text.
Q_DECLARE_LOGGING_CATEGORY(lcMusic)
