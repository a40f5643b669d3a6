#pragma once

namespace tavio {

// How long a unit's answer to the status command by SMS is awaited, in
// seconds, unless the operator says otherwise; the limits of that choice.
inline constexpr int kDefaultSmsTimeoutSeconds = 120;
inline constexpr int kMinSmsTimeoutSeconds = 1;
inline constexpr int kMaxSmsTimeoutSeconds = 3600;

}  // namespace tavio
