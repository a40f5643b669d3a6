#include "operations/SafetyNet.h"

#include <memory>
#include <system_error>

#include "config/ConfigFile.h"
#include "config/ConfigText.h"
#include "config/PathText.h"

namespace tavio {
namespace {

constexpr std::wstring_view kBusyReadingBackup =
    L"Tavio in modalità Script\nCopia di sicurezza della configurazione ...";
constexpr std::wstring_view kStoppedWithoutBackup = L"Interrotto: nessuna copia di sicurezza";

bool FitsFileName(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c == L'-' || c == L'_' || c == L'.';
}

// The device's configuration from the reply in the exchange buffer.
std::optional<ConfigData> ReadDeviceConfiguration(DeviceExchange& exchange) {
  if (!exchange.EnsureScriptMode()) {
    return std::nullopt;
  }
  exchange.SetBusyText(kBusyReadingBackup);
  const int result = exchange.ReadFile("config\r", kCommandTimeout);
  if (ClassifyResult(result) != LinkOutcome::Done) {
    return std::nullopt;
  }
  auto text = std::make_unique<ConfigText>();
  text->Assign(exchange.Reply().substr(0, kBufferSize - 1));
  ConfigData device;
  if (ParseConfigText(*text, device) != 0) {
    return std::nullopt;  // not a configuration a file could hold
  }
  return device;
}

}  // namespace

std::wstring BackupFileName(std::wstring_view podCode, std::chrono::system_clock::time_point time,
                            const LocalTimeOf& localTime) {
  std::wstring name;
  for (const wchar_t c : podCode) {
    name += FitsFileName(c) ? c : L'_';
  }
  if (name.empty()) {
    name = L"senza-POD";
  }
  const std::string stamp = LocalTimeText(time, kFileNameLocalTime, localTime);
  return name + L"_" + std::wstring(stamp.begin(), stamp.end()) + L".txt";
}

std::optional<std::filesystem::path> WriteBackupFile(const std::filesystem::path& folder,
                                                     const ConfigData& data,
                                                     std::chrono::system_clock::time_point time,
                                                     const LocalTimeOf& localTime) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::nullopt;
  }
  auto text = std::make_unique<ConfigText>();
  if (!FormatConfigText(data, *text)) {
    return std::nullopt;
  }
  const std::filesystem::path name(BackupFileName(data.PodCode, time, localTime));
  std::filesystem::path path = folder / name;
  // Two copies within one second (a send, then a reset) both stay.
  for (int number = 2; std::filesystem::exists(path, error); ++number) {
    path = folder / (name.stem().wstring() + L"-" + std::to_wstring(number) + L".txt");
  }
  if (!WriteConfigFile(path, text->Text())) {
    return std::nullopt;
  }
  return path;
}

std::wstring BackupWriteFailedText(const std::filesystem::path& folder) {
  return L"Impossibile salvare la copia di sicurezza nella cartella <" + PathToWide(folder) +
         L">.\nProseguire senza copia di sicurezza?";
}

DeviceBackup KeepDeviceBackup(DeviceSession& session, BusyBox& busy) {
  const std::filesystem::path& folder = session.Journal.settings.backupFolder;
  if (folder.empty()) {
    return {true, std::nullopt};
  }
  DeviceExchange& exchange = session.Exchange();
  std::optional<ConfigData> device = ReadDeviceConfiguration(exchange);
  std::wstring question(kBackupReadFailed);
  if (device) {
    session.Journal.podCode = device->PodCode;
    if (auto path = WriteBackupFile(folder, *device, exchange.Now())) {
      session.Journal.backupFile = std::move(*path);
      return {true, std::move(device)};
    }
    question = BackupWriteFailedText(folder);
  }
  busy.Destroy();
  if (exchange.ShowMessage(kMbIconQuestion | kMbYesNo | kMbDefButton2, question) != kIdYes) {
    exchange.NoteOutcome(kStoppedWithoutBackup);
    return {false, std::move(device)};
  }
  exchange.ShowBusyBox(BusyOwner::MainWindow, kBusyCommunicating);
  return {true, std::move(device)};
}

std::filesystem::path BackupFolderIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "Backup";
}

std::filesystem::path JournalFileIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "registro-operazioni.csv";
}

}  // namespace tavio
