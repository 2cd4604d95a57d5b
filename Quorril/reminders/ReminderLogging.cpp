/*
 * Defines the reminders logging category, named hushwend.reminders, for this module.
 */
#include "ReminderLogging.h"

Q_LOGGING_CATEGORY(lcReminders, "hushwend.reminders")
