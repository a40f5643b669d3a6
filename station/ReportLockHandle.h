#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "station/ReportLock.h"

namespace tavio {

// The system's lock on the report's lock file, one implementation per
// platform (ReportLockPosix.cpp, ReportLockWin32.cpp). Released, and the
// file emptied, when it goes.
class ReportLock::Handle {
 public:
  // The lock with `text` written into the file; null when it is held
  // already (`heldBy` then has the file's text) or the file cannot be made
  // (`heldBy` empty).
  static std::unique_ptr<Handle> Take(const std::filesystem::path& file, std::string_view text,
                                      std::string& heldBy);
  virtual ~Handle() = default;
};

}  // namespace tavio
