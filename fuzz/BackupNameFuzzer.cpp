// The POD code a device holds, any bytes at all, as the names of the safety
// copies take it. Properties: only letters, digits, '-' and '_' before the
// one dot of ".txt"; at most kBackupPodLength characters of the code; never
// a name Windows takes for a device.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "fuzz/FuzzCheck.h"
#include "operations/SafetyNet.h"

namespace {

bool Allowed(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c == L'-' || c == L'_';
}

void Check(const std::wstring& name, std::size_t fixedLength) {
  FUZZ_CHECK(name.size() > 4 && name.ends_with(L".txt"));
  const std::wstring stem = name.substr(0, name.size() - 4);
  for (const wchar_t c : stem) {
    FUZZ_CHECK(Allowed(c));
  }
  FUZZ_CHECK(stem.size() <= tavio::kBackupPodLength + fixedLength);
  // "CON", "NUL", "COM1" ...: at most four characters, while the stem always
  // ends in "_<date>-<time>".
  FUZZ_CHECK(stem.size() > 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(bytes), size);
  const std::wstring podCode = tavio::AnsiToWide(field);
  const auto time = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 56);
  // "_" and the 15 characters of the date and time; "_log" more.
  Check(tavio::BackupFileName(podCode, time), 16);
  Check(tavio::LogBackupFileName(podCode, time), 20);
  return 0;
}
