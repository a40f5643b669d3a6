#include "config/ConfigDocument.h"

#include <memory>
#include <string>

#include "base/PathText.h"
#include "config/ConfigFile.h"

namespace tavio {
namespace {

constexpr std::wstring_view kNewName = L"Nuovo";
constexpr std::wstring_view kOpenFailed = L"Errore nell'apertura del file";
constexpr std::wstring_view kCreateFailed = L"Errore nella creazione del file";
// A file or a configuration whose text would not fit ConfigText.
constexpr std::wstring_view kFileTooLarge = L"File di configurazione troppo grande";
constexpr std::wstring_view kDataTooLong = L"Dati di configurazione troppo lunghi per il file";

// "%s <%s>" with `text` and the full path.
std::wstring PathMessage(std::wstring_view text, const std::filesystem::path& path) {
  return std::wstring(text) + L" <" + PathToWide(path) + L">";
}

// "Errore <%d> nei dati del file <%s>".
std::wstring DataErrorMessage(int error, const std::filesystem::path& path) {
  return L"Errore <" + std::to_wstring(error) + L"> nei dati del file <" + PathToWide(path) + L">";
}

// Formats `data` into `text` and writes that to the file `path`.
std::optional<std::wstring> WriteConfiguration(const ConfigData& data, ConfigText& text,
                                               const std::filesystem::path& path) {
  // Formatting comes first, so data that does not fit never touches the file on disk.
  if (!FormatConfigText(data, text)) {
    return PathMessage(kDataTooLong, path);
  }
  if (!WriteConfigFile(path, text.Text())) {
    return PathMessage(kCreateFailed, path);
  }
  return std::nullopt;
}

std::wstring NameOf(const std::filesystem::path& path) {
  // Only the last extension goes: "a.b.txt" gives "a.b".
  return PathToWide(path.stem());
}

}  // namespace

void ConfigDocument::New() {
  // Only Data is reset; Text keeps its old contents until the next open or save fills it.
  SetDefaults(Data);
  currentFileName_.clear();
  name_ = kNewName;
}

std::optional<std::wstring> ConfigDocument::Read(const std::filesystem::path& fullPath,
                                                 ConfigData& data, ConfigText& text) {
  std::string bytes;
  switch (ReadConfigFile(fullPath, bytes)) {
    case ConfigFileRead::CannotOpen:
      return PathMessage(kOpenFailed, fullPath);
    case ConfigFileRead::TooLarge:
      return PathMessage(kFileTooLarge, fullPath);
    case ConfigFileRead::Ok:
      break;
  }
  // ReadConfigFile has already refused text longer than kMaxConfigTextSize, which leaves one place
  // in the buffer for the terminator.
  text.Assign(bytes);
  // Any missing required field refuses the whole file, even though `data` has been partly filled
  // by then. That is why Open passes in temporary objects.
  if (const int error = ParseConfigText(text, data); error != 0) {
    return DataErrorMessage(error, fullPath);
  }
  return std::nullopt;
}

std::optional<std::wstring> ConfigDocument::Open(const std::filesystem::path& path) {
  const std::filesystem::path fullPath = FullPath(path);
  // Read into copies so that a refused file leaves the document as it was.
  auto newText = std::make_unique<ConfigText>();
  ConfigData newData;
  if (auto failure = Read(fullPath, newData, *newText)) {
    return failure;
  }
  // From here on nothing can refuse the file, so data, text, path and name change together.
  Data = std::move(newData);
  Text = *newText;
  currentFileName_ = fullPath;
  name_ = NameOf(fullPath);
  return std::nullopt;
}

std::optional<std::wstring> ConfigDocument::OpenAsNew(const std::filesystem::path& path) {
  if (auto failure = Open(path)) {
    return failure;
  }
  // A new configuration with the file's contents: Save asks for a name.
  name_ = std::wstring(kNewName) + L" (da " + NameOf(currentFileName_) + L")";
  // This must come after the name is built, which still needs the path that Open stored. The empty
  // path makes HasFileName() false.
  currentFileName_.clear();
  return std::nullopt;
}

std::optional<std::wstring> ConfigDocument::OpenTextAsNew(std::string_view bytes,
                                                          std::wstring_view origin) {
  auto newText = std::make_unique<ConfigText>();
  if (!newText->Assign(bytes)) {
    return std::wstring(kFileTooLarge) + L" <" + std::wstring(origin) + L">";
  }
  ConfigData newData;
  if (const int error = ParseConfigText(*newText, newData); error != 0) {
    return L"Errore <" + std::to_wstring(error) + L"> nei dati di <" + std::wstring(origin) + L">";
  }
  Data = std::move(newData);
  Text = *newText;
  currentFileName_.clear();
  name_ = std::wstring(kNewName) + L" (da " + std::wstring(origin) + L")";
  return std::nullopt;
}

std::optional<std::wstring> ConfigDocument::Save() {
  // Without a file name nothing is formatted or written, and Text stays as it is.
  if (!HasFileName()) {
    return PathMessage(kCreateFailed, currentFileName_);
  }
  return WriteConfiguration(Data, Text, currentFileName_);
}

std::optional<std::wstring> ConfigDocument::SaveAs(const std::filesystem::path& path) {
  const std::filesystem::path fullPath = FullPath(path);
  // If the write fails, Text already holds the newly formatted configuration, while path and name
  // still belong to the earlier file.
  std::optional<std::wstring> failure = WriteConfiguration(Data, Text, fullPath);
  if (!failure) {
    currentFileName_ = fullPath;
    name_ = NameOf(fullPath);
  }
  return failure;
}

std::wstring ConfigDocument::Title(std::wstring_view programName) const {
  return name_ + L" - " + std::wstring(programName);
}

}  // namespace tavio
