#include "cli/DeviceCommands.h"

#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include "base/CodePage.h"
#include "base/DocumentsFolder.h"
#include "base/PathText.h"
#include "base/UserName.h"
#include "cli/PortChoice.h"
#include "config/ToolSettings.h"
#include "link/LineSpeed.h"
#include "operations/JournaledOperation.h"
#include "operations/SafetyNet.h"
#include "res/StringTable.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavio::cli {
namespace {

// The program name used as message caption; the command line shows no captions.
constexpr std::wstring_view kProgramName = L"Tavio";

// The journal's name of each device command's operation.
std::wstring JournalName(std::string_view command) {
  constexpr std::pair<std::string_view, std::wstring_view> kNames[] = {
      {"read-config", kJournalReadConfig},
      {"send-config", kJournalSendConfig},
      {"diff", kJournalCompareConfig},
      {"read-log", kJournalReadLog},
      {"clear-log", kJournalClearLog},
      {"factory-reset", kJournalFactoryDefaults},
      {"info", kJournalDeviceInfo},
      {"status", kJournalTestMode},
      {"relay", L"Modalità di test: comando relè"},
      {"firmware-update", kJournalFirmwareUpdate},
      {"sms-test", L"Prova SMS"},
  };
  for (const auto& [name, journalName] : kNames) {
    if (name == command) {
      return std::wstring(journalName);
    }
  }
  return Utf8ToWide(command);
}

}  // namespace

void DeclareDeviceOptions(CommandLine& line, DeviceArgs& args, DeviceOptionChoice choice) {
  CLI::App& app = line.App();
  // "auto", or a number that the check has seen in decimal digits.
  const auto choosePort = [&args](const std::string& given) {
    args.autoPort = given == "auto";
    args.port = args.autoPort ? std::nullopt : std::optional<int>(std::stoi(given));
  };
  CLI::Option* port = line.Refusing(
      app.add_option_function<std::string>("--port", choosePort)
          ->check(CLI::IsMember({"auto"}) | (kDecimalNumber & CLI::Range(1, kMaxPortNumber))),
      "--port needs a port number from 1 to " + std::to_string(kMaxPortNumber) + ", or auto");
  CLI::Option* device = line.Refusing(app.add_option("--device", args.device)->check(kNotEmpty),
                                      "--device needs a device path");
  line.Excludes(port, device, "give --port or --device, not both");
  CLI::Option* trace = line.Refusing(app.add_option("--trace", args.trace)->check(kNotEmpty),
                                     "--trace needs a file name");
  line.Needs(app.add_flag("--trace-bodies", args.traceBodies), trace,
             "--trace-bodies needs --trace FILE");
  app.add_flag("-v,--verbose", args.verbose);
  if (choice.yes) {
    app.add_flag("-y,--yes", args.yes);
  }
  app.add_flag_callback("--no-journal", [&args] { args.journal = false; });
  DeclareRegistryOption(line, args.registry);
  if (choice.backup) {
    line.Refusing(app.add_option("--backup", args.backup)->check(kNotEmpty),
                  "--backup needs a folder");
  }
}

DeviceRun::DeviceRun(const Command& command, const DeviceArgs& args,
                     std::filesystem::path programFolder)
    : command_(command),
      args_(args),
      frontEnd_(args.yes, args.verbose),
      session_(link_, frontEnd_, clock_, std::wstring(kProgramName), std::move(programFolder)) {
  if (args.backup) {
    journalSettings_.backupFolder = std::filesystem::path(*args.backup);
  }
  if (args.journal) {
    if (const auto documents = DocumentsFolder()) {
      journalSettings_.journalFile = JournalFileIn(*documents);
    }
  }
  OpenRegistryForJournal();
}

void DeviceRun::OpenRegistryForJournal() {
  journalRegistry_ =
      OpenJournalRegistry(ChosenRegistryLocation(args_.registry), TerminalPasswordPrompt(),
                          [this](const std::wstring& reason) { TellRegistryTrouble(reason); });
  session_.Journal.sink = journalRegistry_.sink.get();
}

void DeviceRun::TellRegistryTrouble(const std::wstring& reason) {
  if (!registryTroubleTold_) {
    registryTroubleTold_ = true;
    std::cerr << "Registro non raggiungibile: " << WideToUtf8(reason) << "\n";
  }
}

bool DeviceRun::Open() {
  if (args_.trace) {
    traceFile_ = std::make_unique<TraceFile>(PathFromUtf8(*args_.trace));
    if (!traceFile_->IsOpen()) {
      std::cerr << "tavio-cli " << command_.name << ": cannot write the trace file '"
                << *args_.trace << "'\n";
      return false;
    }
    trace_ = std::make_unique<LinkTrace>(*traceFile_, args_.traceBodies);
    link_.SetTrace(trace_.get());
  }
  std::wstring port;
  int opened = 0;
  std::optional<int> storedPort;  // neither --port nor --device: the settings' port
  if (args_.device) {
    port = Utf8ToWide(*args_.device);
    opened = link_.OpenDevice(*args_.device, kLineSpeed);
  } else if (args_.autoPort) {
    const auto found = FindDevicePort(command_.name, std::cerr);
    if (!found) {
      return false;
    }
    port = L"COM" + std::to_wstring(*found);
    opened = link_.OpenCOM(static_cast<std::uint8_t>(*found), kLineSpeed);
  } else {
    // As the desktop tool: the low 8 bits of the stored number.
    const auto number = static_cast<std::uint8_t>(args_.port.value_or(ReadSerialPortSetting()));
    if (!args_.port) {
      storedPort = number;
    }
    port = L"COM" + std::to_wstring(number);
    opened = link_.OpenCOM(number, kLineSpeed);
  }
  journalSettings_.port = port;
  journaled_.emplace(session_, journalSettings_, JournalName(command_.name));
  if (opened != 0) {
    return true;
  }
  ReportOpenFailure(port);
  if (storedPort) {
    TellWhereTheAdapterWent(*storedPort, std::cerr);
  }
  return false;
}

void DeviceRun::ReportOpenFailure(const std::wstring& port) {
  const std::wstring failure = LoadResString(IDS_ERRORE_APERTURA_PORTA) + L" " + port;
  // Nothing reached the device, but the attempt is journaled all the same.
  session_.Exchange().NoteOutcome(failure);
  AppendToJournal(Outcome::Failed);
  PrintText(std::cerr, failure);
  if (const std::string detail = link_.LastError(); !detail.empty()) {
    std::cerr << "tavio-cli " << command_.name << ": " << detail << "\n";
  }
}

void DeviceRun::AppendToJournal(Outcome outcome) {
  // Does nothing when Open stopped before the entry was begun. A journal that cannot be written is
  // reported but does not change the exit code.
  if (journaled_ && !journaled_->End(outcome)) {
    std::cerr << "tavio-cli " << command_.name << ": cannot append to the journal '"
              << WideToUtf8(PathToWide(journalSettings_.journalFile)) << "'\n";
  }
}

int DeviceRun::Finish(Outcome outcome) {
  return Finish(outcome, outcome);
}

// The two outcomes may differ: `outcome` decides the messages and the exit code, `journaled` only
// what the journal records.
int DeviceRun::Finish(Outcome outcome, Outcome journaled) {
  AppendToJournal(journaled);
  frontEnd_.PrintMessages(outcome == Outcome::Done);
  if (outcome == Outcome::NotConfirmed) {
    std::cerr << "tavio-cli " << command_.name
              << ": not confirmed; nothing was sent (give --yes)\n";
  }
  // Flushed before the stream is tested, so that output that could not be written, as on a full
  // disk, turns a success into kExitFailed.
  std::cout.flush();
  return outcome == Outcome::Done && std::cout ? kExitOk : kExitFailed;
}

std::filesystem::path ExecutableFolder() {
#ifdef _WIN32
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // The returned length leaves out the closing null; a failed call returns 0 and so gives an empty
  // folder.
  path.resize(length);
  return std::filesystem::path(path).parent_path();
#else
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Where the link cannot be read, the current folder stands in for the program's.
  return error ? std::filesystem::current_path() : self.parent_path();
#endif
}

void PrintText(std::ostream& out, std::wstring_view text) {
  if (text.empty()) {
    return;
  }
  std::wstring lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF and a lone CR each become one LF, so "a\r\nb\rc" is printed as three lines. CR CR LF
    // gives two line ends.
    if (text[i] == L'\r') {
      lines += L'\n';
      if (i + 1 < text.size() && text[i + 1] == L'\n') {
        ++i;
      }
    } else {
      lines += text[i];
    }
  }
  // back() is valid here: the text is not empty, and the first pass of the loop has already added
  // a character.
  if (lines.back() != L'\n') {
    lines += L'\n';
  }
  out << WideToUtf8(lines);
}

}  // namespace tavio::cli
