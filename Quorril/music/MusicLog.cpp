/*
 * Defines the music log category lcMusic under the name given here.
 */
#include "MusicLog.h"

Q_LOGGING_CATEGORY(lcMusic, "hushwend.music")
