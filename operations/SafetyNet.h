#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigData.h"
#include "operations/CsvText.h"
#include "operations/DeviceSession.h"

namespace tavio {

// "<POD code>_<AAAAMMGG>-<hhmmss>.txt" in local time; "senza-POD" for an empty
// code, and characters a file name cannot hold replaced by "_".
std::wstring BackupFileName(std::wstring_view podCode, std::chrono::system_clock::time_point time,
                            const LocalTimeOf& localTime = SystemLocalTime);

// Writes `data` into `folder` (created when missing) as a configuration file,
// as Save writes it, under BackupFileName, with "-2", "-3" ... before ".txt"
// when that name is taken. The file's path, or nothing when it could not be written.
std::optional<std::filesystem::path> WriteBackupFile(
    const std::filesystem::path& folder, const ConfigData& data,
    std::chrono::system_clock::time_point time, const LocalTimeOf& localTime = SystemLocalTime);

// What the backup step of an operation that overwrites the device left.
struct DeviceBackup {
  bool goOn = false;                 // false: the operation ends, nothing more is sent
  std::optional<ConfigData> device;  // the device's configuration, when it was read
};

// The backup step, inside the operation's busy box: when the session's
// backup folder is set, reads the device's configuration as "Lettura dati
// configurazione" does (script mode, then "config\r") and keeps it there
// (the session's backupFile).
// When the read or the write fails the busy box closes and the operator is
// asked whether to go on without a copy (No is the default); on Yes the busy
// box shows again. With no backup folder nothing is sent and the operation
// goes on.
DeviceBackup KeepDeviceBackup(DeviceSession& session, BusyBox& busy);

// The question asked when no copy could be kept.
inline constexpr std::wstring_view kBackupReadFailed =
    L"Impossibile leggere la configurazione dal Tavio per la copia di sicurezza.\n"
    L"Proseguire senza copia di sicurezza?";
std::wstring BackupWriteFailedText(const std::filesystem::path& folder);

// Where the desktop tool and tavio-cli keep the copies and the journal,
// under the user's Documents folder.
std::filesystem::path BackupFolderIn(const std::filesystem::path& documentsFolder);
std::filesystem::path JournalFileIn(const std::filesystem::path& documentsFolder);

}  // namespace tavio
