/*
 * Writes an application id into a Windows shell link and reads it back from the file. Load opens
 * the link as a COM object and hands out its file and property interfaces, which both reading and
 * writing build on. Writing must go in order: set the value, commit it to the link, save the file,
 * release the link, then load it afresh to compare. Failures travel back as Italian texts rather
 * than exceptions.
 */
#include "ShortcutAppId.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h must come first.
#include <windows.h>

#include <propkey.h>
#include <propvarutil.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <cwchar>

#include "base/CodePage.h"
#include "link/SystemErrorText.h"

namespace tavio {

using Microsoft::WRL::ComPtr;

namespace {

// "0x80070002: Impossibile trovare il file specificato" (the system's text
// follows the machine's language).
std::wstring ResultText(HRESULT result) {
  // "0x", eight digits and the terminator take 11 of the 16 places. The cast is there because
  // HRESULT is signed and %lX expects an unsigned long.
  wchar_t code[16];
  std::swprintf(code, std::size(code), L"0x%08lX", static_cast<unsigned long>(result));
  std::wstring text = code;
  if (const std::string system = SystemText(static_cast<std::uint32_t>(result)); !system.empty()) {
    text += L": " + Utf8ToWide(system);
  }
  return text;
}

// Both interfaces belong to the same link object, so a property set through one is saved by the
// other. A null `properties` is the sign of failure that callers test, and `error` then says why.
struct LoadedLink {
  ComPtr<IPersistFile> file;
  ComPtr<IPropertyStore> properties;
  std::wstring error;
};

LoadedLink Load(const std::wstring& path, DWORD mode) {
  LoadedLink loaded;
  ComPtr<IShellLinkW> link;
  HRESULT result =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
  if (FAILED(result)) {
    loaded.error = L"il sistema non crea collegamenti (" + ResultText(result) + L")";
    return loaded;
  }
  // A file that is not there would be created by Save: refuse it here.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    loaded.error =
        L"collegamento inesistente (" + ResultText(HRESULT_FROM_WIN32(GetLastError())) + L")";
    return loaded;
  }
  ComPtr<IPersistFile> file;
  result = link.As(&file);
  if (SUCCEEDED(result)) {
    result = file->Load(path.c_str(), mode);
  }
  if (FAILED(result)) {
    loaded.error = L"collegamento illeggibile (" + ResultText(result) + L")";
    return loaded;
  }
  ComPtr<IPropertyStore> properties;
  result = link.As(&properties);
  if (FAILED(result)) {
    loaded.error =
        L"il sistema non gestisce le proprietà dei collegamenti (" + ResultText(result) + L")";
    return loaded;
  }
  // The members are filled only once every step has succeeded, so no caller sees a half-opened
  // link.
  loaded.file = std::move(file);
  loaded.properties = std::move(properties);
  return loaded;
}

struct ReadBack {
  // Starting as kFailed lets the early returns set just the error text.
  enum class State { kRead, kNotSupported, kFailed } state = State::kFailed;
  std::wstring id;
  std::wstring error;
};

ReadBack Read(const std::wstring& path) {
  ReadBack read;
  const LoadedLink loaded = Load(path, STGM_READ);
  if (!loaded.properties) {
    read.error = loaded.error;
    return read;
  }
  PROPVARIANT value;
  PropVariantInit(&value);
  const HRESULT result = loaded.properties->GetValue(PKEY_AppUserModel_ID, &value);
  // E_NOTIMPL is itself a failure code, so it has to be tested before FAILED or it would be
  // reported as an unreadable property.
  if (result == E_NOTIMPL) {
    read.state = ReadBack::State::kNotSupported;
    return read;
  }
  if (FAILED(result)) {
    read.error = L"proprietà illeggibili (" + ResultText(result) + L")";
    return read;
  }
  // A link without an id yields VT_EMPTY: the id stays empty and the state is still kRead. The
  // string is copied here because PropVariantClear frees it.
  if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
    read.id = value.pwszVal;
  }
  PropVariantClear(&value);
  read.state = ReadBack::State::kRead;
  return read;
}

}  // namespace

bool IsValidAppId(std::wstring_view id) {
  // The length counts wchar_t units: 128 pass, 129 do not.
  return !id.empty() && id.size() <= 128 && id.find_first_of(L" \t\r\n") == std::wstring_view::npos;
}

std::optional<std::wstring> ReadShortcutAppId(const std::wstring& link) {
  const ReadBack read = Read(link);
  if (read.state != ReadBack::State::kRead) {
    return std::nullopt;
  }
  return read.id;
}

ShortcutAppIdOutcome SetShortcutAppId(const std::wstring& link, std::wstring_view id) {
  ShortcutAppIdOutcome outcome;
  if (!IsValidAppId(id)) {
    outcome.error = L"identità di applicazione non valida";
    return outcome;
  }
  LoadedLink loaded = Load(link, STGM_READWRITE);
  if (!loaded.properties) {
    outcome.error = std::move(loaded.error);
    return outcome;
  }
  // InitPropVariantFromString needs a terminated string, which a string_view does not promise.
  const std::wstring text(id);
  PROPVARIANT value;
  HRESULT result = InitPropVariantFromString(text.c_str(), &value);
  if (SUCCEEDED(result)) {
    result = loaded.properties->SetValue(PKEY_AppUserModel_ID, value);
    PropVariantClear(&value);
  }
  if (SUCCEEDED(result)) {
    // Commit only brings the value into the link object in memory; the file on disk changes with
    // Save.
    result = loaded.properties->Commit();
  }
  if (FAILED(result)) {
    outcome.error = L"identità non impostata (" + ResultText(result) + L")";
    return outcome;
  }
  // Saved over the file it was loaded from.
  result = loaded.file->Save(nullptr, TRUE);
  if (FAILED(result)) {
    outcome.error = L"collegamento non salvato (" + ResultText(result) + L")";
    return outcome;
  }
  // Drops the interfaces before the file is opened again, so the comparison is made with what was
  // written and not with the object still in memory.
  loaded = {};
  // What the shell reads from the file, as a pin or the Start menu will.
  const ReadBack saved = Read(link);
  switch (saved.state) {
    case ReadBack::State::kFailed:
      outcome.error = L"collegamento salvato ma non riletto: " + saved.error;
      return outcome;
    case ReadBack::State::kRead:
      if (saved.id != text) {
        outcome.error = L"il collegamento salvato non ha l'identità data";
        return outcome;
      }
      outcome.verified = true;
      break;
    // Leaves `done` true but `verified` false, which main reports with a message of its own.
    case ReadBack::State::kNotSupported:
      break;
  }
  outcome.done = true;
  return outcome;
}

}  // namespace tavio
