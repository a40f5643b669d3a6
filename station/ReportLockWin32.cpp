#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "station/ReportLockHandle.h"

namespace tavio {
namespace {

// The byte locked lies far beyond the text, so that a station refused can
// still read who holds the report.
OVERLAPPED LockedByte() {
  OVERLAPPED at{};
  at.OffsetHigh = 1;
  return at;
}

class Win32Handle final : public ReportLock::Handle {
 public:
  explicit Win32Handle(HANDLE file) : file_(file) {}
  ~Win32Handle() override {
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file_);
    OVERLAPPED at = LockedByte();
    UnlockFileEx(file_, 0, 1, 0, &at);
    CloseHandle(file_);
  }
  Win32Handle(const Win32Handle&) = delete;
  Win32Handle& operator=(const Win32Handle&) = delete;

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<ReportLock::Handle> ReportLock::Handle::Take(const std::filesystem::path& file,
                                                             std::string_view text,
                                                             std::string& heldBy) {
  heldBy.clear();
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  OVERLAPPED at = LockedByte();
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
      char chunk[512];
      DWORD read = 0;
      while (ReadFile(handle, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        heldBy.append(chunk, read);
      }
      if (heldBy.empty()) {
        heldBy = "\n";
      }
    }
    CloseHandle(handle);
    return nullptr;
  }
  SetEndOfFile(handle);
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return std::make_unique<Win32Handle>(handle);
}

}  // namespace tavio
