#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/SimOptions.h"

namespace tavio::sim {

// The factory configuration text of the device (CR LF lines).
std::string_view FactoryConfigText();

// The simulated device's persistent state, kept in the state folder so that a
// test can look at what the tool wrote.
class DeviceState {
 public:
  // Creates the folder and the missing files; values from `options` win over
  // those in state.txt, and --config and --pod over the stored config.txt.
  // Throws std::runtime_error when the folder or --config is unusable.
  DeviceState(std::filesystem::path folder, const SimOptions& options);

  const std::filesystem::path& Folder() const { return folder_; }

  std::string ReadFile(std::string_view name) const;
  // Replaces the file atomically, so a reader never sees half of it.
  void WriteFile(std::string_view name, std::string_view bytes) const;

  std::string Log() const { return ReadFile(kLogFile); }
  void ClearLog() const { WriteFile(kLogFile, {}); }
  // Appends "dd/mm/yyyy hh:mm:ss <event>" and CR LF.
  void AppendLog(std::string_view event) const;

  std::string Config() const { return ReadFile(kConfigFile); }
  void RestoreFactoryConfig() const { WriteFile(kConfigFile, FactoryConfigText()); }

  bool atMode = false;
  int relay = 0;
  int input = 1;
  std::string operatorName = "Rete Demo";
  std::string csq = "18,0";
  std::string firmware = "Tavio FW 1.11 (sim)";
  std::string number = "+393330000000";

  // Rewrites state.txt from the fields above.
  void Save() const;

  static constexpr std::string_view kConfigFile = "config.txt";
  static constexpr std::string_view kLogFile = "log.txt";
  static constexpr std::string_view kStateFile = "state.txt";

 private:
  void Load();
  void GrowLog(long bytes) const;

  std::filesystem::path folder_;
};

// The POD code of a configuration text: the rest of its first line that
// starts with "codice POD =", up to the line end; empty when there is none.
std::string PodCodeOf(std::string_view config);
// The configuration text with that line's POD code replaced by `code` (a
// first line "codice POD =<code>" added when there is none).
std::string WithPodCode(std::string_view config, std::string_view code);

// True when `name` is a plain file name that may be stored in the folder.
bool IsPlainFileName(std::string_view name);

}  // namespace tavio::sim
