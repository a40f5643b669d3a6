#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/CsvText.h"
#include "config/ConfigData.h"
#include "operations/DeviceSession.h"

namespace tavio {

// How much of the POD code names a copy. A POD code has 14 or 15 characters;
// the device's field holds whatever was sent to it, up to 64 KiB. 40 keeps
// any code of a plausible form whole, while the longest name ("-NN" and
// "_log" included, about 70 characters) stays far below the 255 of a file
// name and leaves the Documents folder's path most of Windows' 260.
inline constexpr std::size_t kBackupPodLength = 40;

// "<POD code>_<AAAAMMGG>-<hhmmss>.txt" in local time; "senza-POD" for an empty
// code. Of the code, its first kBackupPodLength characters, each one that a
// file name cannot hold on every system replaced by "_" ('.' too: see
// BackupFileName in SafetyNet.cpp).
std::wstring BackupFileName(std::wstring_view podCode, std::chrono::system_clock::time_point time,
                            const LocalTimeOf& localTime = SystemLocalTime);
// "<POD code>_log_<AAAAMMGG>-<hhmmss>.txt", the code as BackupFileName has it:
// the copy of the command log kept before "Azzera log".
std::wstring LogBackupFileName(std::wstring_view podCode,
                               std::chrono::system_clock::time_point time,
                               const LocalTimeOf& localTime = SystemLocalTime);

// The device's reply to "config\r" as configuration text, kept as it came:
// every line of it, each ended by CR LF as FormatConfigText ends its lines
// (a line ends at CR LF, or at a CR or an LF alone), without the final "OK"
// line that ends every reply. For a reply that holds a configuration as the
// tool writes it, that is the text FormatConfigText gives for it.
std::string DeviceReplyAsConfigText(std::string_view reply);

// Writes the configuration text `text` into `folder` (created when missing)
// as Save writes a file, under BackupFileName(podCode), with "-2", "-3" ...
// before ".txt" when that name is taken. The file's path, or nothing when it
// could not be written.
std::optional<std::filesystem::path> WriteBackupText(
    const std::filesystem::path& folder, std::wstring_view podCode, std::string_view text,
    std::chrono::system_clock::time_point time, const LocalTimeOf& localTime = SystemLocalTime);
// The device's reply to "log\r" as it came, byte for byte, its line ends
// included, without the "OK" line that ends every reply (the link's, not
// the log's).
std::string DeviceReplyAsLogText(std::string_view reply);
// Writes `log` byte for byte into `folder` (created when missing) under
// LogBackupFileName(podCode), with "-2", "-3" ... before ".txt" when that
// name is taken. The file's path, or nothing when it could not be written.
std::optional<std::filesystem::path> WriteLogBackup(const std::filesystem::path& folder,
                                                    std::wstring_view podCode, std::string_view log,
                                                    std::chrono::system_clock::time_point time,
                                                    const LocalTimeOf& localTime = SystemLocalTime);
// The same as WriteBackupText for `data`, written as FormatConfigText writes it.
std::optional<std::filesystem::path> WriteBackupFile(
    const std::filesystem::path& folder, const ConfigData& data,
    std::chrono::system_clock::time_point time, const LocalTimeOf& localTime = SystemLocalTime);

// What the step before an operation that overwrites the device left.
struct DeviceBackup {
  bool goOn = false;                 // false: the operation ends, nothing more is sent
  std::optional<ConfigData> device;  // the device's configuration, when it was read and is one
  // The POD code the reply names, when it was read, whatever else in it is
  // no configuration; empty when it names none.
  std::wstring podCode;
  std::filesystem::path copy;  // the copy kept (session.Journal.backupFile); empty when none
};

// What the step is for, and what it may do to the device.
struct BeforeWrite {
  bool keepCopy =
      false;            // keep the device's configuration in session.Journal.settings.backupFolder
  bool review = false;  // the operation shows what it changes: read even without a copy
  // A device whose script does not run (AT mode) has its script started to
  // be read, unless the operation is about to write the script itself (a
  // half-written one must not be started): then the operator is asked.
  bool askInAtMode = false;
};

// The read before a write, inside the operation's busy box: when asked to
// keep a copy or to review, reads the device's configuration as "Lettura
// dati configurazione" does (script mode, then "config\r"); a copy keeps the
// reply as it came (see DeviceReplyAsConfigText), even one that is not a
// configuration, and the operator is then told so. When the read, the copy
// or the configuration fails, the busy box closes and the operator is asked
// whether to go on without it (No is the default); on Yes the busy box shows
// again. With neither asked nothing is sent and the operation goes on.
DeviceBackup ReadBeforeWrite(DeviceSession& session, BusyBox& busy, const BeforeWrite& step);

// The copy step of the operations that show no changes: ReadBeforeWrite
// keeping a copy when session.Journal.settings.backupFolder is set.
DeviceBackup KeepDeviceBackup(DeviceSession& session, BusyBox& busy);

// The copy step of "Azzera log", inside its busy box: when
// session.Journal.settings.backupFolder is set, reads the device's command log as "Lettura
// log" does (script mode, then "log\r") and keeps it there (WriteLogBackup),
// named by the POD code known to the session. When the read or the copy
// fails, the busy box closes and the operator is asked whether to clear the
// log without a copy (No is the default); on Yes the busy box shows again.
// False: the operation ends, nothing more is sent. Without a backup folder
// nothing is sent and the operation goes on.
bool KeepDeviceLogBackup(DeviceSession& session, BusyBox& busy);

// The questions asked when no copy could be kept: Question::BackupReadFailed,
// BackupInAtMode, LogBackupReadFailed and BackupWriteFailed.
inline constexpr std::wstring_view kBackupReadFailed =
    L"Impossibile leggere la configurazione dal Tavio per la copia di sicurezza.\n"
    L"Proseguire senza copia di sicurezza?";
inline constexpr std::wstring_view kBackupInAtMode =
    L"Il Tavio è in modalità AT: impossibile leggere la configurazione senza avviare lo script. "
    L"Proseguire senza copia di sicurezza?";
inline constexpr std::wstring_view kLogBackupReadFailed =
    L"Impossibile leggere il log dal Tavio per la copia di sicurezza.\n"
    L"Proseguire senza copia di sicurezza?";
std::wstring BackupWriteFailedText(const std::filesystem::path& folder);
// The question asked when the changes cannot be shown (Question::ReviewReadFailed).
inline constexpr std::wstring_view kReviewReadFailed =
    L"Impossibile leggere la configurazione dal Tavio per mostrare le modifiche.\n"
    L"Proseguire senza mostrare le modifiche?";
// What the operator is told of a reply that is not a configuration (error
// number `error` of ParseConfigText): where it was kept, or nothing when it
// was not, and whether the changes can be shown (then the question
// Question::NotAConfiguration).
std::wstring NotAConfigurationText(int error, const std::filesystem::path& copy, bool review);

// Where the desktop tool and tavio-cli keep the copies and the journal,
// under the user's Documents folder.
std::filesystem::path BackupFolderIn(const std::filesystem::path& documentsFolder);
std::filesystem::path JournalFileIn(const std::filesystem::path& documentsFolder);

}  // namespace tavio
