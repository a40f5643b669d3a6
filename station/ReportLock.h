#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavio {

// A report is held by one running station at a time: two stations appending
// to one report would both take the same rows. The hold is a lock the system
// keeps on a file beside the report ("<report>.lock"), so a station that
// ends, or crashes, lets it go with its process; the file tells who holds it.
class ReportLock {
 public:
  // Who holds a report: the machine and what it runs on (its ports).
  struct Holder {
    std::wstring machine;
    std::wstring ports;
  };
  // Holds `report` for this station, or tells who holds it already. `ports`
  // names what this station runs on, for whoever is refused.
  static std::variant<ReportLock, Holder> Take(const std::filesystem::path& report,
                                               std::wstring_view ports);

  ReportLock(ReportLock&&) noexcept;
  ReportLock& operator=(ReportLock&&) noexcept;
  ~ReportLock();

  // "Il rapporto è in uso dalla stazione di MACCHINA (COM3, COM4)".
  static std::wstring HeldText(const Holder& holder);
  static std::filesystem::path LockFileOf(const std::filesystem::path& report);

  // The system's lock, one implementation per platform.
  class Handle;

 private:
  explicit ReportLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace tavio
