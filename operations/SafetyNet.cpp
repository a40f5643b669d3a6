#include "operations/SafetyNet.h"

#include <memory>
#include <system_error>

#include "config/ConfigFile.h"
#include "config/ConfigText.h"
#include "config/PathText.h"
#include "operations/OperationJournal.h"

namespace tavio {
namespace {

constexpr std::wstring_view kBusyReadingBackup =
    L"Tavio in modalità Script\nCopia di sicurezza della configurazione ...";
constexpr std::wstring_view kStoppedWithoutBackup = L"Interrotto: nessuna copia di sicurezza";

bool FitsFileName(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c == L'-' || c == L'_' || c == L'.';
}

std::wstring LocalStamp(std::chrono::system_clock::time_point time) {
  const std::string stamp = LocalTimeText(time, "%Y%m%d-%H%M%S");
  return std::wstring(stamp.begin(), stamp.end());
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

std::wstring OutcomeText(DeviceExchange& exchange, Outcome outcome) {
  if (!exchange.LastOutcome().empty()) {
    return exchange.LastOutcome();
  }
  switch (outcome) {
    case Outcome::Done:
      return L"Eseguito";
    case Outcome::NotConfirmed:
      return L"Non confermato";
    default:
      return L"Non riuscito";
  }
}

}  // namespace

std::wstring BackupFileName(std::wstring_view podCode, std::chrono::system_clock::time_point time) {
  std::wstring name;
  for (const wchar_t c : podCode) {
    name += FitsFileName(c) ? c : L'_';
  }
  if (name.empty()) {
    name = L"senza-POD";
  }
  return name + L"_" + LocalStamp(time) + L".txt";
}

std::optional<std::filesystem::path> WriteBackupFile(const std::filesystem::path& folder,
                                                     const ConfigData& data,
                                                     std::chrono::system_clock::time_point time) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::nullopt;
  }
  auto text = std::make_unique<ConfigText>();
  if (!FormatConfigText(data, *text)) {
    return std::nullopt;
  }
  const std::filesystem::path name(BackupFileName(data.PodCode, time));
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
  if (session.BackupFolder.empty()) {
    return {true, std::nullopt};
  }
  DeviceExchange& exchange = session.Exchange();
  std::optional<ConfigData> device = ReadDeviceConfiguration(exchange);
  std::wstring question(kBackupReadFailed);
  if (device) {
    session.KnownPodCode = device->PodCode;
    if (auto path = WriteBackupFile(session.BackupFolder, *device, exchange.Now())) {
      session.LastBackupFile = std::move(*path);
      return {true, std::move(device)};
    }
    question = BackupWriteFailedText(session.BackupFolder);
  }
  busy.Destroy();
  if (exchange.ShowMessage(kMbIconQuestion | kMbYesNo | kMbDefButton2, question) != kIdYes) {
    exchange.NoteOutcome(kStoppedWithoutBackup);
    return {false, std::move(device)};
  }
  exchange.ShowBusyBox(BusyOwner::MainWindow, kBusyCommunicating);
  return {true, std::move(device)};
}

void BeginJournaledOperation(DeviceSession& session) {
  session.Exchange().ForgetOutcome();
  session.LastBackupFile.clear();
}

bool JournalOperation(DeviceSession& session, const std::filesystem::path& journalFile,
                      std::wstring_view operation, Outcome outcome) {
  if (outcome == Outcome::Refused || journalFile.empty()) {
    return true;
  }
  DeviceExchange& exchange = session.Exchange();
  const JournalEntry entry{
      .time = exchange.Now(),
      .port = session.PortName,
      .podCode = session.KnownPodCode.value_or(L""),
      .simNumber = session.KnownSimNumber.value_or(L""),
      .operation = std::wstring(operation),
      .outcome = OutcomeText(exchange, outcome),
      .backupFile = PathToWide(session.LastBackupFile.filename()),
  };
  return AppendJournalLine(journalFile, entry);
}

std::filesystem::path BackupFolderIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "Backup";
}

std::filesystem::path JournalFileIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "registro-operazioni.csv";
}

}  // namespace tavio
