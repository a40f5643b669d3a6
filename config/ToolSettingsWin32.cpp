// The settings section as Qt keeps the user's native settings on Windows:
// values of the registry key HKEY_CURRENT_USER\Software\Melk\Tavio\Settings.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "base/CodePage.h"
#include "config/SettingsBackEnd.h"

namespace tavio::settings_back_end {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Melk\\Tavio\\Settings";

// The settings key opened for writing, closed at the end of the scope.
class WritableSettingsKey {
 public:
  WritableSettingsKey() {
    // Opens the key, or creates it with its missing parents. The handle is good for setting values
    // only; the readers below go by path and do not need it.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~WritableSettingsKey() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
  }
  // A copy would hold the same handle, and it would be closed twice.
  WritableSettingsKey(const WritableSettingsKey&) = delete;
  WritableSettingsKey& operator=(const WritableSettingsKey&) = delete;

  bool IsOpen() const { return key_ != nullptr; }

  // Call only when IsOpen() is true, as Store makes sure. `size` counts bytes, not characters.
  bool Set(const std::wstring& name, DWORD type, const void* data, std::size_t size) {
    return RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
};

std::optional<int> ReadNumber(const std::wstring& name) {
  DWORD number = 0;
  DWORD size = sizeof number;
  // The flag refuses a value of another type, so a number stored as text fails here and ReadStored
  // goes on to ReadText.
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name.c_str(), RRF_RT_REG_DWORD, nullptr,
                   &number, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Undoes the cast in StoreValue: -1 is stored as 0xFFFFFFFF and comes back as -1.
  return static_cast<int>(number);
}

std::optional<std::string> ReadText(const std::wstring& name) {
  DWORD size = 0;
  // The first call has no buffer and only asks for the size in bytes, with the terminating null
  // counted.
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS ||
      size == 0) {
    return std::nullopt;
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  // `size` goes in as the room in the buffer. If the value has grown since the first call, this
  // one fails and the value counts as not stored.
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name.c_str(), RRF_RT_REG_SZ, nullptr,
                   text.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Drops the terminating null and anything after it: "COM3" takes 10 bytes, 5 wide characters,
  // and is cut to 4.
  text.resize(wcsnlen(text.c_str(), text.size()));
  return WideToUtf8(text);
}

bool StoreValue(WritableSettingsKey& key, const std::wstring& name, const SettingValue& value) {
  if (const int* number = std::get_if<int>(&value)) {
    const DWORD stored = static_cast<DWORD>(*number);
    return key.Set(name, REG_DWORD, &stored, sizeof stored);
  }
  const std::wstring text = Utf8ToWide(std::get<std::string>(value));
  // The size of a REG_SZ includes its null, hence the + 1. An empty text is thus stored as 2 bytes
  // and reads back as empty, not as missing.
  return key.Set(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace

std::vector<std::optional<SettingValue>> ReadStored(std::span<const SettingKey> keys) {
  std::vector<std::optional<SettingValue>> values(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::wstring name = Utf8ToWide(keys[i].name);
    // A number may also be stored as text, as an INI import may leave it.
    if (keys[i].kind == SettingKey::Kind::Number) {
      if (const std::optional<int> number = ReadNumber(name)) {
        values[i] = *number;
        continue;
      }
    }
    // Reached by text keys and by number keys without a DWORD. A key found in neither form keeps
    // its nullopt, in its own place.
    if (std::optional<std::string> text = ReadText(name)) {
      values[i] = std::move(*text);
    }
  }
  return values;
}

bool Store(std::span<const SettingWrite> values) {
  WritableSettingsKey key;
  if (!key.IsOpen()) {
    return false;
  }
  bool stored = true;
  for (const SettingWrite& write : values) {
    // StoreValue stands left of && so that it runs even after a failure: the remaining values are
    // still written, and false may mean that some were stored.
    stored = StoreValue(key, Utf8ToWide(write.key.name), write.value) && stored;
  }
  return stored;
}

}  // namespace tavio::settings_back_end
