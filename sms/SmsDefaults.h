#pragma once

#include <chrono>

namespace tavio {

// How often the modem is asked for the messages that came in while an
// answer is awaited: an answer waits at most this long for the next look
// (half a second keeps the check's own cost under a second beyond the
// network's), and a modem takes a list a second twice over easily.
inline constexpr std::chrono::milliseconds kSmsPollInterval{500};

// How long a unit's answer to the status command by SMS is awaited, in
// seconds, unless the operator says otherwise; the limits of that choice.
inline constexpr int kDefaultSmsTimeoutSeconds = 120;
inline constexpr int kMinSmsTimeoutSeconds = 1;
inline constexpr int kMaxSmsTimeoutSeconds = 3600;

}  // namespace tavio
