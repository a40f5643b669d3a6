#include "operations/SafetyNet.h"

#include <memory>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/ConfigFile.h"
#include "config/ConfigText.h"

namespace tavio {
namespace {

constexpr std::wstring_view kBusyReadingBackup =
    L"Tavio in modalità Script\nCopia di sicurezza della configurazione ...";
constexpr std::wstring_view kStoppedWithoutBackup = L"Interrotto: nessuna copia di sicurezza";

constexpr std::wstring_view kBusyReadingLogBackup =
    L"Tavio in modalità Script\nCopia di sicurezza del log ...";

// Letters, digits, '-' and '_' mean the same on every system and in every
// code page. A '.' does not: Windows takes the part of a name before its
// first dot for a device when that part is CON, PRN, AUX, NUL, COM1 to COM9
// or LPT1 to LPT9 (any case), so a POD code "CON.1" would name the console.
bool FitsFileName(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c == L'-' || c == L'_';
}

// The POD code's part of a copy's name. With no dot in it, the part of the
// name before its first dot is "<this>_<date>-<time>" (or "<this>_log_..."),
// never one of Windows' device names; a code that is exactly "CON" gives
// "CON_20260305-080809.txt", an ordinary name, as those names are reserved
// only whole.
std::wstring PodNamePart(std::wstring_view podCode) {
  std::wstring part;
  for (const wchar_t c : podCode.substr(0, kBackupPodLength)) {
    part += FitsFileName(c) ? c : L'_';
  }
  if (part.empty()) {
    part = L"senza-POD";
  }
  return part;
}

// Writes `bytes` into `folder` under `name`, or under "<stem>-2.txt",
// "<stem>-3.txt" ... when that is taken: two copies within one second (a
// send, then a reset) both stay.
std::optional<std::filesystem::path> WriteNewCopy(const std::filesystem::path& folder,
                                                  const std::filesystem::path& name,
                                                  std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::nullopt;
  }
  // The name is taken by creating it empty, so that two copies made at
  // once (the station's ports, two tools) never get one name; the copy
  // then replaces it whole.
  std::filesystem::path path = folder / name;
  for (int number = 2;; ++number) {
    const NewFile created = CreateNewEmptyFile(path);
    if (created == NewFile::Created) {
      break;
    }
    if (created == NewFile::Failed) {
      return std::nullopt;
    }
    path = folder / (name.stem().wstring() + L"-" + std::to_wstring(number) + L".txt");
  }
  if (!WriteFileAtomically(path, bytes)) {
    std::filesystem::remove(path, error);
    return std::nullopt;
  }
  return path;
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
bool AskToGoOn(DeviceExchange& exchange, BusyBox& busy, Question question, std::wstring_view text,
               std::wstring_view stoppedOutcome) {
  busy.Destroy();
  if (exchange.Ask(question, kMbIconQuestion | kMbYesNo | kMbDefButton2, text) != kIdYes) {
    exchange.NoteOutcome(stoppedOutcome);
    return false;
  }
  exchange.ShowBusyBox(BusyOwner::MainWindow, kBusyCommunicating);
  return true;
}

}  // namespace

std::wstring BackupFileName(std::wstring_view podCode, std::chrono::system_clock::time_point time,
                            const LocalTimeOf& localTime) {
  const std::string stamp = LocalTimeText(time, kFileNameLocalTime, localTime);
  return PodNamePart(podCode) + L"_" + std::wstring(stamp.begin(), stamp.end()) + L".txt";
}

std::wstring LogBackupFileName(std::wstring_view podCode,
                               std::chrono::system_clock::time_point time,
                               const LocalTimeOf& localTime) {
  const std::string stamp = LocalTimeText(time, kFileNameLocalTime, localTime);
  return PodNamePart(podCode) + L"_log_" + std::wstring(stamp.begin(), stamp.end()) + L".txt";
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

std::string DeviceReplyAsLogText(std::string_view reply) {
  const std::size_t end = reply.find_last_not_of("\r\n");
  if (end == std::string_view::npos || end < 1 || reply.substr(end - 1, 2) != kReplyOk) {
    return std::string(reply);
  }
  const std::size_t ok = end - 1;
  if (ok > 0 && reply[ok - 1] != '\r' && reply[ok - 1] != '\n') {
    return std::string(reply);  // a log line that ends in "OK"
  }
  return std::string(reply.substr(0, ok));
}

std::optional<std::filesystem::path> WriteBackupText(const std::filesystem::path& folder,
                                                     std::wstring_view podCode,
                                                     std::string_view text,
                                                     std::chrono::system_clock::time_point time,
                                                     const LocalTimeOf& localTime) {
  return WriteNewCopy(folder, BackupFileName(podCode, time, localTime),
                      ConfigTextToFileBytes(text));
}

std::optional<std::filesystem::path> WriteLogBackup(const std::filesystem::path& folder,
                                                    std::wstring_view podCode, std::string_view log,
                                                    std::chrono::system_clock::time_point time,
                                                    const LocalTimeOf& localTime) {
  return WriteNewCopy(folder, LogBackupFileName(podCode, time, localTime), log);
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
  // Asked when the read fails: the copy's question, or the review's.
  const Question readFailed = keepCopy ? Question::BackupReadFailed : Question::ReviewReadFailed;
  const std::wstring_view readFailedText = keepCopy ? kBackupReadFailed : kReviewReadFailed;
  if (step.askInAtMode) {
    // Only "vivo\r": no "AT#execscr\r" to read a script that is stopped.
    if (!exchange.ProbeScriptMode()) {
      return NothingRead(
          AskToGoOn(exchange, busy, Question::BackupInAtMode, kBackupInAtMode, stopped));
    }
  } else if (!exchange.EnsureScriptMode()) {
    return NothingRead(AskToGoOn(exchange, busy, readFailed, readFailedText, stopped));
  }
  exchange.SetBusyText(keepCopy ? kBusyReadingBackup : kBusyReadingForReview);
  const int result = exchange.ReadFile("config\r", kCommandTimeout);
  if (ClassifyResult(result) != LinkOutcome::Done) {
    return NothingRead(AskToGoOn(exchange, busy, readFailed, readFailedText, stopped));
  }

  const std::string reply = DeviceReplyAsConfigText(exchange.Reply());
  auto text = std::make_unique<ConfigText>();
  text->Assign(std::string_view(reply).substr(0, kBufferSize - 1));
  ConfigData device;
  const int error = ParseConfigText(*text, device);

  DeviceBackup backup = NothingRead(true);
  // The parse takes each line it knows, whatever fails after.
  backup.podCode = device.PodCode;
  if (keepCopy) {
    // Named by whatever POD code the reply holds, a faulty one included.
    if (auto path = WriteBackupText(session.Journal.settings.backupFolder, device.PodCode, reply,
                                    exchange.Now())) {
      session.Journal.backupFile = *path;
      session.Journal.backupText = AnsiToWide(reply);
      backup.copy = std::move(*path);
    } else if (!AskToGoOn(exchange, busy, Question::BackupWriteFailed,
                          BackupWriteFailedText(session.Journal.settings.backupFolder),
                          kStoppedWithoutBackup)) {
      return NothingRead(false);
    }
  }
  if (error != 0) {
    const std::wstring told = NotAConfigurationText(error, backup.copy, step.review);
    if (step.review) {
      backup.goOn =
          AskToGoOn(exchange, busy, Question::NotAConfiguration, told, kStoppedWithoutReview);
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

bool KeepDeviceLogBackup(DeviceSession& session, BusyBox& busy) {
  if (session.Journal.settings.backupFolder.empty()) {
    return true;
  }
  DeviceExchange& exchange = session.Exchange();
  if (!exchange.EnsureScriptMode()) {
    return AskToGoOn(exchange, busy, Question::LogBackupReadFailed, kLogBackupReadFailed,
                     kStoppedWithoutBackup);
  }
  exchange.SetBusyText(kBusyReadingLogBackup);
  const int result = exchange.ReadFile("log\r", kCommandTimeout);
  if (ClassifyResult(result) != LinkOutcome::Done) {
    return AskToGoOn(exchange, busy, Question::LogBackupReadFailed, kLogBackupReadFailed,
                     kStoppedWithoutBackup);
  }
  const auto path =
      WriteLogBackup(session.Journal.settings.backupFolder, session.Journal.podCode.value_or(L""),
                     DeviceReplyAsLogText(exchange.Reply()), exchange.Now());
  if (!path) {
    return AskToGoOn(exchange, busy, Question::BackupWriteFailed,
                     BackupWriteFailedText(session.Journal.settings.backupFolder),
                     kStoppedWithoutBackup);
  }
  session.Journal.backupFile = *path;
  return true;
}

std::filesystem::path BackupFolderIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "Backup";
}

std::filesystem::path JournalFileIn(const std::filesystem::path& documentsFolder) {
  return documentsFolder / "Tavio" / "registro-operazioni.csv";
}

}  // namespace tavio
