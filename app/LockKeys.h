#pragma once

#include <optional>

namespace tavio {

struct LockKeyState {
  bool capsLock = false;
  bool numLock = false;
  bool scrollLock = false;
};

// The lock keys' state, or nothing where the platform does not tell it.
std::optional<LockKeyState> QueryLockKeys();

}  // namespace tavio
