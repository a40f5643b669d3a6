#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliFrontEnd.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/RegistryChoice.h"
#include "link/Clock.h"
#include "link/LinkTrace.h"
#include "link/SerialLink.h"
#include "operations/DeviceSession.h"
#include "operations/JournaledOperation.h"
#include "registry/RegistryJournalSink.h"

namespace tavio::cli {

// The highest COM port number a command line takes (COM1 to COM255).
inline constexpr int kMaxPortNumber = 255;

// The options every device command takes.
struct DeviceArgs {
  std::optional<int> port;            // --port N
  bool autoPort = false;              // --port auto
  std::optional<std::string> device;  // --device PATH
  std::optional<std::string> trace;   // --trace FILE
  bool traceBodies = false;           // --trace-bodies
  bool verbose = false;               // --verbose
  bool yes = false;                   // --yes, where the command asks a question
  std::optional<std::string> backup;  // --backup DIR, where the command overwrites the device
  bool journal = true;                // off with --no-journal
  RegistryArgs registry;              // --registry WHERE
};

// The device options a command takes beyond those every device command takes.
struct DeviceOptionChoice {
  bool yes = false;     // --yes: the command asks a question
  bool backup = false;  // --backup DIR: the command overwrites what is on the device
};

// The help lines of those options, a literal so that each command's help can
// end with it by concatenation.
#define TAVIO_DEVICE_OPTIONS_HELP                                                             \
  "\n\nDevice options:\n"                                                                     \
  "  --port N       the device on COMN (see 'tavio-cli ports')\n"                             \
  "  --port auto    the one port whose device answers \"vivo\" in script mode (see\n"         \
  "                 'tavio-cli ports --probe'); none or several: exit 1, ports listed\n"      \
  "  --device PATH  the device node PATH\n"                                                   \
  "                 without either: the port stored in the settings, as the desktop tool;\n"  \
  "                 when it does not open and the adapter last used with it is now on\n"      \
  "                 another COM port, that port is named (nothing switches by itself)\n"      \
  "  --verbose      the busy texts on standard error as the exchange goes on\n"               \
  "  --trace FILE   every chunk sent and received, with times, into FILE (replaced)\n"        \
  "  --trace-bodies with --trace: file bodies in full, not only their first and last bytes\n" \
  "  --no-journal   append no line to the journal of device operations\n"                     \
  "                 (Documents/Tavio/registro-operazioni.csv)\n" TAVIO_REGISTRY_OPTION_HELP   \
  "                 Each operation is recorded there too; when it cannot be, the\n"           \
  "                 operation goes on and standard error says so once\n"                      \
  "Results and success messages go to standard output, error messages to standard error."

// Declares the device options on `line`, parsed into `args`.
void DeclareDeviceOptions(CommandLine& line, DeviceArgs& args, DeviceOptionChoice choice = {});

// One device command's run: the link on the chosen port, the command-line
// front end, the clock and the session.
class DeviceRun {
 public:
  DeviceRun(const Command& command, const DeviceArgs& args, std::filesystem::path programFolder);
  DeviceRun(const DeviceRun&) = delete;
  DeviceRun& operator=(const DeviceRun&) = delete;

  // Starts the trace when asked and opens the port; prints why on stderr
  // when it cannot.
  bool Open();
  DeviceSession& Session() { return session_; }
  CliFrontEnd& Front() { return frontEnd_; }
  // Appends the command's line to the journal and prints what the operation
  // left to say; the exit code of `outcome`.
  int Finish(Outcome outcome);
  // The same, with the journal given `journaled` instead (a send that the
  // read-back did not confirm); the messages still follow `outcome`.
  int Finish(Outcome outcome, Outcome journaled);

 private:
  void AppendToJournal(Outcome outcome);
  // The fleet registry's sink on the session, unless the registry is off;
  // a registry that cannot be opened is told and the command goes on.
  void OpenRegistryForJournal();
  void TellRegistryTrouble(const std::wstring& reason);
  // "Errore apertura porta seriale PORT", and why when the link knows; the
  // attempt is journaled.
  void ReportOpenFailure(const std::wstring& port);

  const Command& command_;
  DeviceArgs args_;
  JournalRegistry journalRegistry_;
  bool registryTroubleTold_ = false;  // the operator is told once in a run
  SerialLink link_;
  std::unique_ptr<TraceFile> traceFile_;
  std::unique_ptr<LinkTrace> trace_;
  SteadyClock clock_;
  CliFrontEnd frontEnd_;
  DeviceSession session_;
  JournalSettings journalSettings_;  // the port once chosen; no journal file with --no-journal
  // From the port's opening to Finish: the command's one journal line.
  std::optional<JournaledOperation> journaled_;
};

// The help lines of --backup, for the commands that overwrite the device.
#define TAVIO_BACKUP_OPTION_HELP                                                          \
  "  --backup DIR     first read the device's configuration and keep it in DIR as an\n"   \
  "                   ordinary configuration file (<POD code>_<date>-<time>.txt); when\n" \
  "                   it cannot be read or written nothing more is sent (exit 1). Off\n"  \
  "                   unless given: the device then sees only the command's own\n"        \
  "                   sequence.\n"

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// `text` in UTF-8 with CR LF, CR and LF each ending a line, and a final line
// end; nothing for an empty text.
void PrintText(std::ostream& out, std::wstring_view text);

}  // namespace tavio::cli
