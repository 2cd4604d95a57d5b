/*
 * Declares the recorder's state and error enums inside a Q_NAMESPACE so Q_ENUM_NS registers them
 * for the QML-facing properties. The aliases let the rest of quorril name them without the inner
 * namespace.
 */
#pragma once

#include <QObject>

namespace quorril {

namespace VoiceInput {
Q_NAMESPACE
enum class VoiceInputRecorderState { idle, requestingPermission, recording, ready, failed };
Q_ENUM_NS(VoiceInputRecorderState)
enum class VoiceInputRecorderError { permissionDenied, recordingFailed, recordingTooShort, encodingFailed };
Q_ENUM_NS(VoiceInputRecorderError)
} // namespace VoiceInput

using VoiceInputRecorderState = VoiceInput::VoiceInputRecorderState;
using VoiceInputRecorderError = VoiceInput::VoiceInputRecorderError;

} // namespace quorril
