#include "operations/SafetyNet.h"

#include <memory>
#include <system_error>
#include <vector>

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

constexpr std::wstring_view kBusyReadingForReview =
    L"Tavio in modalità Script\nLettura della configurazione per il confronto ...";
constexpr std::wstring_view kStoppedWithoutReview = L"Interrotto: modifiche non mostrate";

// A step that read nothing the operation can use: it goes on, or not.
DeviceBackup NothingRead(bool goOn) {
  DeviceBackup backup;
  backup.goOn = goOn;
  return backup;
}

// Asks a question whose safe answer is No, with the busy box out of the
// way; on Yes the busy box shows again. True on Yes.
bool AskToGoOn(DeviceExchange& exchange, BusyBox& busy, std::wstring_view question,
               std::wstring_view stoppedOutcome) {
  busy.Destroy();
  if (exchange.ShowMessage(kMbIconQuestion | kMbYesNo | kMbDefButton2, question) != kIdYes) {
    exchange.NoteOutcome(stoppedOutcome);
    return false;
  }
  exchange.ShowBusyBox(BusyOwner::MainWindow, kBusyCommunicating);
  return true;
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

std::string DeviceReplyAsConfigText(std::string_view reply) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < reply.size()) {
    const std::size_t end = reply.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(reply.substr(start));  // the last line, without its line end
      break;
    }
    lines.push_back(reply.substr(start, end - start));
    start = end + (reply.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // The "OK" that ends the reply is the link's, not the device's file.
  if (!lines.empty() && lines.back() == kReplyOk) {
    lines.pop_back();
  }
  std::string text;
  text.reserve(reply.size() + lines.size());
  for (const std::string_view line : lines) {
    text.append(line).append("\r\n");
  }
  return text;
}

std::optional<std::filesystem::path> WriteBackupText(const std::filesystem::path& folder,
                                                     std::wstring_view podCode,
                                                     std::string_view text,
                                                     std::chrono::system_clock::time_point time,
                                                     const LocalTimeOf& localTime) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::nullopt;
  }
  const std::filesystem::path name(BackupFileName(podCode, time, localTime));
  std::filesystem::path path = folder / name;
  // Two copies within one second (a send, then a reset) both stay.
  for (int number = 2; std::filesystem::exists(path, error); ++number) {
    path = folder / (name.stem().wstring() + L"-" + std::to_wstring(number) + L".txt");
  }
  if (!WriteConfigFile(path, text)) {
    return std::nullopt;
  }
  return path;
}

std::optional<std::filesystem::path> WriteBackupFile(const std::filesystem::path& folder,
                                                     const ConfigData& data,
                                                     std::chrono::system_clock::time_point time,
                                                     const LocalTimeOf& localTime) {
  auto text = std::make_unique<ConfigText>();
  if (!FormatConfigText(data, *text)) {
    return std::nullopt;
  }
  return WriteBackupText(folder, data.PodCode, text->Text(), time, localTime);
}

std::wstring BackupWriteFailedText(const std::filesystem::path& folder) {
  return L"Impossibile salvare la copia di sicurezza nella cartella <" + PathToWide(folder) +
         L">.\nProseguire senza copia di sicurezza?";
}

std::wstring NotAConfigurationText(int error, const std::filesystem::path& copy, bool review) {
  std::wstring text =
      L"La risposta del Tavio non è una configurazione che il programma può aprire (errore " +
      std::to_wstring(error) + L").";
  if (!copy.empty()) {
    text += L"\nÈ stata conservata così com'è nella copia di sicurezza <" +
            PathToWide(copy.filename()) + L">.";
  }
  if (review) {
    text += L"\nProseguire senza mostrare le modifiche?";
  }
  return text;
}

DeviceBackup ReadBeforeWrite(DeviceSession& session, BusyBox& busy, const BeforeWrite& step) {
  const bool keepCopy = step.keepCopy && !session.Journal.settings.backupFolder.empty();
  if (!keepCopy && !step.review) {
    return NothingRead(true);
  }
  DeviceExchange& exchange = session.Exchange();
  const std::wstring_view stopped = keepCopy ? kStoppedWithoutBackup : kStoppedWithoutReview;
  if (step.askInAtMode) {
    // Only "vivo\r": no "AT#execscr\r" to read a script that is stopped.
    if (!exchange.ProbeScriptMode()) {
      return NothingRead(AskToGoOn(exchange, busy, kBackupInAtMode, stopped));
    }
  } else if (!exchange.EnsureScriptMode()) {
    return NothingRead(
        AskToGoOn(exchange, busy, keepCopy ? kBackupReadFailed : kReviewReadFailed, stopped));
  }
  exchange.SetBusyText(keepCopy ? kBusyReadingBackup : kBusyReadingForReview);
  const int result = exchange.ReadFile("config\r", kCommandTimeout);
  if (ClassifyResult(result) != LinkOutcome::Done) {
    return NothingRead(
        AskToGoOn(exchange, busy, keepCopy ? kBackupReadFailed : kReviewReadFailed, stopped));
  }

  const std::string reply = DeviceReplyAsConfigText(exchange.Reply());
  auto text = std::make_unique<ConfigText>();
  text->Assign(std::string_view(reply).substr(0, kBufferSize - 1));
  ConfigData device;
  const int error = ParseConfigText(*text, device);

  DeviceBackup backup = NothingRead(true);
  if (keepCopy) {
    // Named by whatever POD code the reply holds, a faulty one included.
    if (auto path = WriteBackupText(session.Journal.settings.backupFolder, device.PodCode, reply,
                                    exchange.Now())) {
      session.Journal.backupFile = *path;
      backup.copy = std::move(*path);
    } else if (!AskToGoOn(exchange, busy,
                          BackupWriteFailedText(session.Journal.settings.backupFolder),
                          kStoppedWithoutBackup)) {
      return NothingRead(false);
    }
  }
  if (error != 0) {
    const std::wstring told = NotAConfigurationText(error, backup.copy, step.review);
    if (step.review) {
      backup.goOn = AskToGoOn(exchange, busy, told, kStoppedWithoutReview);
    } else {
      busy.Destroy();
      exchange.ShowMessage(kMbIconWarning, told);
      exchange.ShowBusyBox(BusyOwner::MainWindow, kBusyCommunicating);
    }
    return backup;
  }
  session.NotePodCode(device.PodCode);
  backup.device = std::move(device);
  return backup;
}

DeviceBackup KeepDeviceBackup(DeviceSession& session, BusyBox& busy) {
  return ReadBeforeWrite(session, busy, {.keepCopy = true, .review = false, .askInAtMode = false});
}

std::filesystem::path BackupFolderIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "Backup";
}

std::filesystem::path JournalFileIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "registro-operazioni.csv";
}

}  // namespace tavio
