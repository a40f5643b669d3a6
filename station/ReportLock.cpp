#include "station/ReportLock.h"

#include "base/CodePage.h"
#include "base/UserName.h"
#include "station/ReportLockHandle.h"

namespace tavio {

namespace {

constexpr std::string_view kMachineKey = "macchina=";
constexpr std::string_view kPortsKey = "porte=";

std::wstring ValueOf(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) {
    return {};
  }
  std::string_view value = text.substr(at + key.size());
  value = value.substr(0, value.find('\n'));
  return Utf8ToWide(value);
}

}  // namespace

std::filesystem::path ReportLock::LockFileOf(const std::filesystem::path& report) {
  std::filesystem::path lock = report;
  lock += ".lock";
  return lock;
}

std::variant<ReportLock, ReportLock::Holder> ReportLock::Take(const std::filesystem::path& report,
                                                              std::wstring_view ports) {
  const std::string text = std::string(kMachineKey) + WideToUtf8(SystemMachineName()) + "\n" +
                           std::string(kPortsKey) + WideToUtf8(ports) + "\n";
  std::string heldBy;
  std::unique_ptr<Handle> handle = Handle::Take(LockFileOf(report), text, heldBy);
  if (handle == nullptr && !heldBy.empty()) {
    return Holder{ValueOf(heldBy, kMachineKey), ValueOf(heldBy, kPortsKey)};
  }
  // A lock file that cannot be made at all holds nothing: the report's own
  // check before the start tells why it cannot be written.
  return ReportLock(std::move(handle));
}

std::wstring ReportLock::HeldText(const Holder& holder) {
  std::wstring text =
      L"Il rapporto è in uso dalla stazione di " +
      (holder.machine.empty() ? std::wstring(L"un altro computer") : holder.machine);
  if (!holder.ports.empty()) {
    text += L" (" + holder.ports + L")";
  }
  return text;
}

ReportLock::ReportLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ReportLock::ReportLock(ReportLock&&) noexcept = default;
ReportLock& ReportLock::operator=(ReportLock&&) noexcept = default;
ReportLock::~ReportLock() = default;

}  // namespace tavio
