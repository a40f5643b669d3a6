// The COM ports as Windows' device manager lists them, through SetupAPI:
// the Ports class and the COM port interface (some modems and CDC drivers
// register only there).
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// clang-format off
#include <setupapi.h>
// clang-format on

#include <set>
#include <vector>

#include "link/PortNames.h"

namespace tavio {

namespace {

// GUID_DEVCLASS_PORTS and GUID_DEVINTERFACE_COMPORT, spelled out so that
// no header has to define them with INITGUID.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID kComPortInterface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

std::wstring FriendlyName(HDEVINFO set, SP_DEVINFO_DATA& device) {
  std::vector<wchar_t> text(512, L'\0');
  DWORD type = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(
          set, &device, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<PBYTE>(text.data()),
          static_cast<DWORD>(text.size() * sizeof(wchar_t) - 2), nullptr) ||
      type != REG_SZ) {
    return {};
  }
  return text.data();
}

std::wstring PortName(HDEVINFO set, SP_DEVINFO_DATA& device) {
  const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::vector<wchar_t> text(64, L'\0');
  DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t) - 2);
  DWORD type = 0;
  const LONG status = ::RegQueryValueExW(key, L"PortName", nullptr, &type,
                                         reinterpret_cast<LPBYTE>(text.data()), &size);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text.data()) : std::wstring();
}

std::wstring InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
  std::vector<wchar_t> text(1024, L'\0');
  if (!::SetupDiGetDeviceInstanceIdW(set, &device, text.data(), static_cast<DWORD>(text.size()),
                                     nullptr)) {
    return {};
  }
  return text.data();
}

void AddPresent(const GUID& guid, DWORD flags, std::map<int, PortAdapter>& adapters,
                std::set<std::wstring>& seen) {
  const HDEVINFO set = ::SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) {
    return;
  }
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    SetupApiRecord record{FriendlyName(set, device), PortName(set, device),
                          InstanceId(set, device)};
    const auto number = ComNumberOf(record.portName);
    if (!number || !seen.insert(record.instanceId).second) {
      continue;  // a parallel port (LPT1), or listed by the other class already
    }
    adapters[*number] = AdapterFromSetupApi(record);
  }
  ::SetupDiDestroyDeviceInfoList(set);
}

}  // namespace

std::map<int, PortAdapter> SystemPortAdapters(const ComPortTable& /*devices*/) {
  std::map<int, PortAdapter> adapters;
  std::set<std::wstring> seen;
  AddPresent(kPortsClass, 0, adapters, seen);
  AddPresent(kComPortInterface, DIGCF_DEVICEINTERFACE, adapters, seen);
  return adapters;
}

}  // namespace tavio

#endif  // _WIN32
