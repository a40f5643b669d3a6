#include "config/ToolSettings.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CodePage.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "base/IniText.h"
#endif

namespace tavio {
namespace {

constexpr int kDefaultSerialPort = 1;

// A whole decimal number, blanks around it allowed.
std::optional<int> ParseInt(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// "3,5,7": the station's ports as stored.
std::string PortListText(const std::vector<int>& ports) {
  std::string text;
  for (const int port : ports) {
    text += (text.empty() ? "" : ",") + std::to_string(port);
  }
  return text;
}

// The ports of a stored list; numbers that cannot be ports are passed over.
std::vector<int> ParsePortList(std::string_view text) {
  std::vector<int> ports;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::optional<int> port = ParseInt(text.substr(0, comma));
    if (port && *port >= 1 && *port <= 255) {
      ports.push_back(*port);
    }
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  return ports;
}

int InRange(int value, int min, int max, int fallback) {
  return value >= min && value <= max ? value : fallback;
}

constexpr int kMaxSignalSeconds = 3600;
constexpr int kMaxCsq = 31;

#ifdef _WIN32

constexpr wchar_t kSettingsKey[] = L"Software\\Melk\\Tavio\\Settings";
constexpr wchar_t kSerialPortValue[] = L"SerialPort";
constexpr wchar_t kBackupBeforeWriteValue[] = L"BackupBeforeWrite";
constexpr wchar_t kReviewBeforeSendValue[] = L"ReviewBeforeSend";
constexpr wchar_t kAdapterValue[] = L"SerialPortAdapter";

int ReadIntSetting(const wchar_t* name, int fallback) {
  DWORD number = 0;
  DWORD size = sizeof number;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &number,
                   &size) == ERROR_SUCCESS) {
    return static_cast<int>(number);
  }
  // A value stored as text, as an INI import may leave it.
  wchar_t text[32] = {};
  size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, text, &size) ==
      ERROR_SUCCESS) {
    std::string narrow;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
      narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return ParseInt(narrow).value_or(fallback);
  }
  return fallback;
}

bool WriteIntSetting(const wchar_t* name, int value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD number = static_cast<DWORD>(value);
  const bool stored =
      RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                     sizeof number) == ERROR_SUCCESS;
  RegCloseKey(key);
  return stored;
}

std::string ReadTextSetting(const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0) {
    return {};
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, text.data(),
                   &size) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return WideToUtf8(text);
}

bool WriteTextSetting(const wchar_t* name, std::string_view value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring text = Utf8ToWide(value);
  const bool stored =
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return stored;
}

}  // namespace

int ReadSerialPortSetting() {
  return ReadIntSetting(kSerialPortValue, kDefaultSerialPort);
}

bool WriteSerialPortSetting(int port) {
  return WriteIntSetting(kSerialPortValue, port);
}

std::string ReadSerialPortAdapterSetting() {
  return ReadTextSetting(kAdapterValue);
}

bool WriteSerialPortAdapterSetting(std::string_view identity) {
  return WriteTextSetting(kAdapterValue, identity);
}

StationChoices ReadStationChoices() {
  StationChoices choices;
  choices.unitsFile = ReadTextSetting(L"StationUnitsFile");
  choices.baseFile = ReadTextSetting(L"StationBaseFile");
  choices.reportFile = ReadTextSetting(L"StationReportFile");
  choices.ports = ParsePortList(ReadTextSetting(L"StationPorts"));
  choices.signalSeconds = InRange(ReadIntSetting(L"StationSignalSeconds", choices.signalSeconds), 0,
                                  kMaxSignalSeconds, choices.signalSeconds);
  choices.minSignal = InRange(ReadIntSetting(L"StationMinSignal", choices.minSignal), 0, kMaxCsq,
                              choices.minSignal);
  choices.firmwareFolder = ReadTextSetting(L"StationFirmwareFolder");
  choices.firmwareVersion = ReadTextSetting(L"StationFirmwareVersion");
  return choices;
}

bool WriteStationChoices(const StationChoices& choices) {
  bool stored = WriteTextSetting(L"StationUnitsFile", choices.unitsFile);
  stored = WriteTextSetting(L"StationBaseFile", choices.baseFile) && stored;
  stored = WriteTextSetting(L"StationReportFile", choices.reportFile) && stored;
  stored = WriteTextSetting(L"StationPorts", PortListText(choices.ports)) && stored;
  stored = WriteIntSetting(L"StationSignalSeconds", choices.signalSeconds) && stored;
  stored = WriteIntSetting(L"StationMinSignal", choices.minSignal) && stored;
  stored = WriteTextSetting(L"StationFirmwareFolder", choices.firmwareFolder) && stored;
  return WriteTextSetting(L"StationFirmwareVersion", choices.firmwareVersion) && stored;
}

bool ReadBackupBeforeWriteSetting() {
  return ReadIntSetting(kBackupBeforeWriteValue, 1) != 0;
}

bool WriteBackupBeforeWriteSetting(bool on) {
  return WriteIntSetting(kBackupBeforeWriteValue, on ? 1 : 0);
}

bool ReadReviewBeforeSendSetting() {
  return ReadIntSetting(kReviewBeforeSendValue, 1) != 0;
}

bool WriteReviewBeforeSendSetting(bool on) {
  return WriteIntSetting(kReviewBeforeSendValue, on ? 1 : 0);
}

#else

constexpr std::string_view kSection = "Settings";
constexpr std::string_view kSerialPortKey = "SerialPort";
constexpr std::string_view kBackupBeforeWriteKey = "BackupBeforeWrite";
constexpr std::string_view kReviewBeforeSendKey = "ReviewBeforeSend";
constexpr std::string_view kAdapterKey = "SerialPortAdapter";
// Settings files are tiny; anything larger is not ours to rewrite.
constexpr std::size_t kMaxSettingsFileSize = 1 << 20;

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

// Where Qt keeps the user's native settings of company "Melk", application "Tavio".
std::filesystem::path SettingsFile() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path folder = configHome != nullptr && *configHome != '\0'
                                           ? std::filesystem::path(configHome)
                                           : HomeFolder() / ".config";
  return folder / "Melk" / "Tavio.conf";
}

// The file's text; nothing when it exists but cannot be read.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    return error ? std::nullopt : std::optional<std::string>(std::string());
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream.is_open()) {
    return std::nullopt;
  }
  std::string text(kMaxSettingsFileSize + 1, '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (stream.bad() || static_cast<std::size_t>(stream.gcount()) > kMaxSettingsFileSize) {
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(stream.gcount()));
  return text;
}

int ReadIntSetting(std::string_view key, int fallback) {
  const std::optional<std::string> text = ReadSettingsText(SettingsFile());
  if (!text) {
    return fallback;
  }
  const std::optional<std::string> value = FindIniValue(*text, kSection, key);
  return value ? ParseInt(*value).value_or(fallback) : fallback;
}

bool WriteSetting(std::string_view key, std::string_view value) {
  const std::filesystem::path file = SettingsFile();
  const std::optional<std::string> text = ReadSettingsText(file);
  if (!text) {
    return false;  // rewriting would lose what the file holds
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    return false;
  }
  return WriteFileAtomically(file, SetIniValue(*text, kSection, key, value));
}

bool WriteIntSetting(std::string_view key, int value) {
  return WriteSetting(key, std::to_string(value));
}

}  // namespace

int ReadSerialPortSetting() {
  return ReadIntSetting(kSerialPortKey, kDefaultSerialPort);
}

bool WriteSerialPortSetting(int port) {
  return WriteIntSetting(kSerialPortKey, port);
}

bool ReadBackupBeforeWriteSetting() {
  return ReadIntSetting(kBackupBeforeWriteKey, 1) != 0;
}

bool WriteBackupBeforeWriteSetting(bool on) {
  return WriteIntSetting(kBackupBeforeWriteKey, on ? 1 : 0);
}

bool ReadReviewBeforeSendSetting() {
  return ReadIntSetting(kReviewBeforeSendKey, 1) != 0;
}

bool WriteReviewBeforeSendSetting(bool on) {
  return WriteIntSetting(kReviewBeforeSendKey, on ? 1 : 0);
}

std::string ReadSerialPortAdapterSetting() {
  const std::optional<std::string> text = ReadSettingsText(SettingsFile());
  if (!text) {
    return {};
  }
  return FindIniValue(*text, kSection, kAdapterKey).value_or(std::string());
}

bool WriteSerialPortAdapterSetting(std::string_view identity) {
  return WriteSetting(kAdapterKey, identity);
}

StationChoices ReadStationChoices() {
  StationChoices choices;
  const std::optional<std::string> text = ReadSettingsText(SettingsFile());
  if (!text) {
    return choices;
  }
  const auto value = [&](std::string_view key) {
    return FindIniValue(*text, kSection, key).value_or(std::string());
  };
  const auto number = [&](std::string_view key, int max, int fallback) {
    return InRange(ParseInt(value(key)).value_or(fallback), 0, max, fallback);
  };
  choices.unitsFile = value("StationUnitsFile");
  choices.baseFile = value("StationBaseFile");
  choices.reportFile = value("StationReportFile");
  choices.ports = ParsePortList(value("StationPorts"));
  choices.signalSeconds = number("StationSignalSeconds", kMaxSignalSeconds, choices.signalSeconds);
  choices.minSignal = number("StationMinSignal", kMaxCsq, choices.minSignal);
  choices.firmwareFolder = value("StationFirmwareFolder");
  choices.firmwareVersion = value("StationFirmwareVersion");
  return choices;
}

bool WriteStationChoices(const StationChoices& choices) {
  const std::filesystem::path file = SettingsFile();
  std::optional<std::string> text = ReadSettingsText(file);
  if (!text) {
    return false;  // rewriting would lose what the file holds
  }
  const std::pair<std::string_view, std::string> values[] = {
      {"StationUnitsFile", choices.unitsFile},
      {"StationBaseFile", choices.baseFile},
      {"StationReportFile", choices.reportFile},
      {"StationPorts", PortListText(choices.ports)},
      {"StationSignalSeconds", std::to_string(choices.signalSeconds)},
      {"StationMinSignal", std::to_string(choices.minSignal)},
      {"StationFirmwareFolder", choices.firmwareFolder},
      {"StationFirmwareVersion", choices.firmwareVersion},
  };
  for (const auto& [key, value] : values) {
    *text = SetIniValue(*text, kSection, key, value);
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  return !error && WriteFileAtomically(file, *text);
}

#endif

}  // namespace tavio
