// tavio-cli registry: the fleet registry's look-ups, export, imports and
// releases, on the registry that --registry or the settings choose.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/AtomicFile.h"
#include "base/CodePage.h"
#include "base/CsvText.h"
#include "base/PathText.h"
#include "base/UserName.h"
#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/RegistryChoice.h"
#include "station/StationReport.h"

namespace tavio::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Answers one registry subcommand per run: results go to stdout, complaints to stderr, and the
// outcome becomes the exit code. DeclareRegistry ties the parser to this struct, both the texts
// given and the pointers to the subcommands. After parsing, RunRegistry asks those pointers which
// subcommand was given, opens the registry and passes both to the matching function. Those
// functions share no other state. Import handles a RegistryError file by file; from the others it
// travels up to RunRegistry.
struct RegistryCommandOptions {
  RegistryArgs registry;
  // The subcommands, to see which one was given.
  CLI::App* find = nullptr;
  CLI::App* history = nullptr;
  CLI::App* exportTo = nullptr;
  CLI::App* import = nullptr;
  CLI::App* release = nullptr;

  std::string findText;
  std::string podOrSim;
  // Unset when the option is not given, which Export takes as no bound on that side.
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string exportFile;
  std::vector<std::string> importFiles;
  // Unset, Import records the files under this computer's name.
  std::optional<std::string> machine;
  std::string releaseSim;
  std::string reason;
};

// The parent App owns the subcommand; the pointer returned is valid only as long as that parent.
CLI::App* Subcommand(CommandLine& line, const char* name) {
  CLI::App* app = line.App().add_subcommand(name);
  DeclareHelpFlag(*app);
  return app;
}

// Options are bound by reference to the fields of `options`, so the object has to stay in place
// until the parsing is done. The subcommand pointers are stored in it for RunRegistry.
void DeclareRegistry(CommandLine& line, RegistryCommandOptions& options) {
  // --registry is the command's, also when it follows the subcommand.
  DeclareRegistryOption(line, options.registry);
  // Has to come before the subcommands are added: CLI11 copies this setting from the parent into a
  // subcommand when it is created. Set later, "registry find TEXT --registry WHERE" would no
  // longer reach the command's own option.
  line.App().fallthrough();

  options.find = Subcommand(line, "find");
  line.RequiredArgument(options.find->add_option("TEXT", options.findText)->check(kNotEmpty),
                        "find needs a text to look for (a POD, a SIM, an IMEI, a day, ...)");

  options.history = Subcommand(line, "history");
  line.RequiredArgument(options.history->add_option("PODSIM", options.podOrSim)->check(kNotEmpty),
                        "history needs a POD code or a SIM number");

  options.exportTo = Subcommand(line, "export");
  line.Refusing(options.exportTo->add_option("--from", options.from),
                "--from needs a date (dd/mm/yyyy or yyyy-mm-dd)");
  line.Refusing(options.exportTo->add_option("--to", options.to),
                "--to needs a date (dd/mm/yyyy or yyyy-mm-dd)");
  line.RequiredArgument(options.exportTo->add_option("FILE", options.exportFile)->check(kNotEmpty),
                        "export needs the file to write");

  options.import = Subcommand(line, "import");
  line.Refusing(options.import->add_option("--machine", options.machine)->check(kNotEmpty),
                "--machine needs the name of the computer that wrote the files");
  // Bound to a vector, so one argument takes several files; they are imported in the order given.
  line.RequiredArgument(options.import->add_option("FILES", options.importFiles)->check(kNotEmpty),
                        "import needs one or more journals or station reports");

  options.release = Subcommand(line, "release");
  line.RequiredArgument(options.release->add_option("SIM", options.releaseSim)->check(kNotEmpty),
                        "release needs the unit's SIM number");
  // Two messages for two mistakes: the inner one for --reason with no usable text, the outer one
  // for a release without --reason at all.
  line.Required(
      line.Refusing(options.release->add_option("--reason", options.reason)->check(kNotEmpty),
                    "--reason needs a text: why the unit no longer serves its POD"),
      "release needs --reason TEXT: why the unit no longer serves its POD");
}

// Declared ahead because kRegistryCommand names it as a template argument, while the functions
// below need kRegistryCommand for their usage errors.
int RunRegistry(const RegistryCommandOptions& options);

const Command kRegistryCommand{
    .name = "registry",
    .synopsis = "registry find|history|export|import|release ... [--registry WHERE]",
    .summary = "Look up, export, import into and release from the fleet registry.",
    .help =
        "  registry find TEXT        the units TEXT names: a POD code (or part of one), a SIM\n"
        "                            number (or its last digits), an IMEI, a day\n"
        "                            (14/12/2026 or 2026-12-14), a computer, a port, words of\n"
        "                            a verdict or of a release's reason; newest first\n"
        "  registry history POD|SIM  everything recorded of the POD or the unit, newest first\n"
        "  registry export [--from DATE] [--to DATE] FILE\n"
        "                            the units claimed from DATE to DATE (both days included)\n"
        "                            as a CSV for spreadsheets set to Italian\n"
        "  registry import [--machine NAME] FILE...\n"
        "                            journals and station reports of this computer (or of\n"
        "                            NAME), each content recorded once\n"
        "  registry release SIM --reason TEXT\n"
        "                            the unit with SIM no longer serves its POD\n"
        "\n" TAVIO_REGISTRY_OPTION_HELP
        "Exit codes: 0 done, 1 nothing found, not released or a file not imported,\n"
        "2 usage error, the registry off or not reachable.",
    .declare = Declare<RegistryCommandOptions, DeclareRegistry, RunRegistry>,
};
// Stays below kRegistryCommand: globals of one file are initialized from top to bottom, so the
// command is complete when this constructor receives it.
const CommandRegistration kRegistration(kRegistryCommand);

std::string Utf8(std::wstring_view text) {
  return WideToUtf8(text);
}

std::string TimeText(Clock::time_point time) {
  return LocalTimeText(time, kItalianLocalTime);
}

// Machine and port with a space between them only when both are there: "PC7" and "COM3" give "PC7
// COM3", a port alone gives "COM3". With neither the text is empty, and PrintEvent then leaves out
// its "banco" part.
std::string BenchText(const Bench& bench) {
  std::wstring text = bench.machine;
  if (!bench.port.empty()) {
    text += (text.empty() ? L"" : L" ") + bench.port;
  }
  return Utf8(text);
}

// The width of a UTF-8 text in characters, for the table's columns.
std::size_t Width(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a character, so only the other bytes are counted: "unità"
  // has 6 bytes and width 5. Padding by size() would shift the columns after an accented letter.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Goes through the rows twice, since no line can be padded before the widest cell of each column
// is known. The header is simply the first row and counts for the widths too.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Grows to the longest row so far and never shrinks, so rows may differ in length; a new
    // column starts at width 0.
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], Width(row[i]));
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) {
        // The subtraction cannot go below zero, because the first pass included this very cell.
        // With a column 14 wide, "POD" gets 14 - 3 + 2 = 13 spaces; the 2 keeps a gap after the
        // widest cell.
        line += std::string(widths[i] - Width(row[i]) + 2, ' ');
      }
    }
    // Empty last cells would leave the padding before them at the end of the line. When the whole
    // line is blank, find_last_not_of gives npos, npos + 1 wraps to 0, and the line is emptied.
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << line << '\n';
  }
}

int Find(Registry& registry, const RegistryCommandOptions& options) {
  const std::vector<AssignmentView> found = registry.Find(Utf8ToWide(options.findText));
  if (found.empty()) {
    std::cout << "Nessuna unità trovata\n";
    return kExitFailed;
  }
  // The titles stand in the same order as the cells pushed below; a column added to one has to be
  // added to the other.
  std::vector<std::vector<std::string>> rows{
      {"POD", "SIM", "IMEI", "Stato", "Dal", "Banco", "Operatore", "Esito"}};
  // "Dal" shows `since` when the unit has one, otherwise the time it was claimed.
  for (const AssignmentView& unit : found) {
    rows.push_back({Utf8(unit.podCode), Utf8(unit.simNumber), Utf8(unit.imei),
                    Utf8(AssignmentStateText(unit.state)),
                    TimeText(unit.since.value_or(unit.claimed)), BenchText(unit.bench),
                    Utf8(unit.stationOperator), Utf8(unit.verdict)});
  }
  PrintTable(rows);
  return kExitOk;
}

// Without a default case, a compiler that warns about unhandled enum values can point out a new
// kind. The return after the switch covers a value outside the list.
std::string_view KindText(HistoryKind kind) {
  switch (kind) {
    case HistoryKind::Claimed:
      return "Presa in carico";
    case HistoryKind::StationUnit:
      return "Stazione";
    case HistoryKind::Released:
      return "Rilascio";
    case HistoryKind::Operation:
      return "Operazione";
    case HistoryKind::ConfigurationSent:
      return "Configurazione inviata";
    case HistoryKind::CopyKept:
      return "Copia di sicurezza";
  }
  return "Evento";
}

std::string Figures(const std::optional<int>& least, const std::optional<double>& mean,
                    const std::optional<int>& most) {
  // A missing figure becomes "-" instead of vanishing, so the three places keep their meaning:
  // least, mean, most.
  const auto shown = [](const auto& value) {
    return value ? ItalianDecimal(static_cast<double>(*value)) : std::string("-");
  };
  return shown(least) + "/" + shown(mean) + "/" + shown(most);
}

// The event's title and detail in words: each kind keeps other things there.
std::wstring WhatHappened(const HistoryEvent& event) {
  // Drops the label together with an empty text, so no "motivo: " is printed with nothing after
  // it.
  const auto joined = [](std::wstring_view label, std::wstring_view text) {
    return text.empty() ? std::wstring() : std::wstring(label) + std::wstring(text);
  };
  switch (event.kind) {
    case HistoryKind::Claimed:
      return joined(L"operatore: ", event.detail);
    case HistoryKind::Released:
      return joined(L"motivo: ", event.title) + joined(L", rilasciato da ", event.detail);
    case HistoryKind::StationUnit: {
      // The separator goes in only when both halves exist: title "OK" alone gives "esito: OK",
      // with detail "X" it gives "esito: OK; rilettura: X".
      const std::wstring readBack = joined(L"rilettura: ", event.detail);
      return joined(L"esito: ", event.title) +
             (readBack.empty() || event.title.empty() ? L"" : L"; ") + readBack;
    }
    case HistoryKind::Operation:
      return event.title + joined(L": ", event.detail);
    case HistoryKind::ConfigurationSent:
    case HistoryKind::CopyKept:
      break;  // their title is their kind; the file and the changes follow
  }
  // Empty tells PrintEvent to print no line for it.
  return {};
}

// One heading line with time and kind, then indented lines for the details. Each part is tested
// first, so an event shows only what was recorded with it.
void PrintEvent(const HistoryEvent& event) {
  std::cout << TimeText(event.time) << "  " << KindText(event.kind);
  if (const std::string bench = BenchText(event.bench); !bench.empty()) {
    std::cout << "  banco " << bench;
  }
  if (!event.podCode.empty()) {
    std::cout << "  POD " << Utf8(event.podCode);
  }
  if (!event.simNumber.empty()) {
    std::cout << "  SIM " << Utf8(event.simNumber);
  }
  std::cout << '\n';
  if (const std::wstring what = WhatHappened(event); !what.empty()) {
    std::cout << "    " << Utf8(what) << '\n';
  }
  if (!event.fileName.empty()) {
    std::cout << "    copia: " << Utf8(event.fileName) << '\n';
  }
  for (const ConfigChange& change : event.changes) {
    std::cout << "    " << Utf8(change.key) << ": " << Utf8(change.before) << " → "
              << Utf8(change.after) << '\n';
  }
  if (event.signal) {
    const SignalFigures& signal = *event.signal;
    std::cout << "    segnale: " << (signal.operatorName.empty() ? "-" : Utf8(signal.operatorName))
              << ", CSQ min/media/max " << Figures(signal.csqMin, signal.csqMean, signal.csqMax)
              << ", dBm " << Figures(signal.dbmMin, signal.dbmMean, signal.dbmMax) << '\n';
  }
}

// Events are printed in the order the registry returns them; nothing is sorted here.
int History(Registry& registry, const RegistryCommandOptions& options) {
  const std::vector<HistoryEvent> events = registry.History(Utf8ToWide(options.podOrSim));
  if (events.empty()) {
    std::cout << "Nulla registrato per " << options.podOrSim << '\n';
    return kExitFailed;
  }
  for (const HistoryEvent& event : events) {
    PrintEvent(event);
  }
  return kExitOk;
}

// "14/12/2026" or "2026-12-14", a day of the calendar.
std::optional<std::chrono::year_month_day> DateOf(std::string_view text) {
  // Reads exactly `count` digits and refuses signs and blanks. It does not check the length of the
  // text, so the size test below has to come before any call.
  const auto number = [&text](std::size_t at, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') {
        return std::nullopt;
      }
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  // Both forms are 10 characters long; this also makes the fixed positions used below valid.
  if (text.size() != 10) {
    return std::nullopt;
  }
  std::optional<int> year, month, day;
  // The separators decide the form: in "14/12/2026" they are at 2 and 5, in "2026-12-14" at 4 and
  // 7. With other separators nothing is read, and the next test refuses the text.
  if (text[2] == '/' && text[5] == '/') {
    day = number(0, 2), month = number(3, 2), year = number(6, 4);
  } else if (text[4] == '-' && text[7] == '-') {
    year = number(0, 4), month = number(5, 2), day = number(8, 2);
  }
  if (!year || !month || !day) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Days the system clock counts in its own ticks (it ends in 2262): a
  // registry holds none outside them.
  const bool counted =
      date.year() >= std::chrono::year(1970) && date.year() <= std::chrono::year(2200);
  // The digits may still name no real day: 31/02/2026 gets this far and is refused by ok().
  return date.ok() && counted ? std::optional(date) : std::nullopt;
}

// The first moment of `date` on this computer's clock.
Clock::time_point LocalMidnight(std::chrono::year_month_day date) {
  // std::tm counts years from 1900 and months from 0, so 14/12/2026 is stored as 126, 11, 14. The
  // hours, minutes and seconds stay 0 from the braces.
  std::tm local{};
  local.tm_year = static_cast<int>(date.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  local.tm_isdst = -1;  // whichever the day has
  return Clock::from_time_t(std::mktime(&local));
}

int Export(Registry& registry, const RegistryCommandOptions& options) {
  std::optional<std::chrono::year_month_day> from, to;
  // Both options take the same path: the tuples hold addresses, so the parsed date lands in `from`
  // or `to` and a refusal names the right option. An empty text is refused too, since it was
  // given.
  for (const auto& [given, date, name] :
       {std::tuple{&options.from, &from, "--from"}, std::tuple{&options.to, &to, "--to"}}) {
    if (*given) {
      *date = DateOf(**given);
      if (!*date) {
        return UsageError(kRegistryCommand, std::string(name) + ": \"" + **given +
                                                "\" non è una data (gg/mm/aaaa o aaaa-mm-gg)");
      }
    }
  }
  // Equal dates pass and select that single day.
  if (from && to && std::chrono::sys_days(*from) > std::chrono::sys_days(*to)) {
    return UsageError(kRegistryCommand, "la data di --from viene dopo quella di --to");
  }
  // Without a bound, from the first record to the last; --to takes its whole day.
  const Clock::time_point begin = from ? LocalMidnight(*from) : Clock::time_point();
  // --to 14/12/2026 becomes midnight of 15/12/2026. The day is added on the calendar before the
  // conversion to local time, so a day of 23 or 25 hours at a clock change is covered whole;
  // adding 24 hours to the midnight would miss it.
  const Clock::time_point end =
      to ? LocalMidnight(std::chrono::sys_days(*to) + std::chrono::days(1))
         : Clock::time_point::max();
  const std::vector<AssignmentView> rows = registry.Export(begin, end);
  const fs::path file = PathFromUtf8(options.exportFile);
  if (!WriteFileAtomically(file, RegistryExportCsv(rows))) {
    std::cerr << "Impossibile scrivere il file " << options.exportFile << '\n';
    return kExitFailed;
  }
  // No rows is still a success: the file is written and the count is 0, unlike Find, which fails
  // when nothing matches.
  std::cout << rows.size() << (rows.size() == 1 ? " unità esportata in " : " unità esportate in ")
            << options.exportFile << '\n';
  return kExitOk;
}

// Each file stands alone: a failure is printed and remembered, and the next file is still tried.
// The exit code is a success only when none failed.
int Import(Registry& registry, const RegistryCommandOptions& options) {
  const std::wstring machine = options.machine ? Utf8ToWide(*options.machine) : SystemMachineName();
  bool allImported = true;
  for (const std::string& name : options.importFiles) {
    const fs::path file = PathFromUtf8(name);
    std::error_code error;
    // With the error_code overload nothing is thrown: a folder, or a path that cannot be examined,
    // is reported as not found like a missing file.
    if (!fs::is_regular_file(file, error)) {
      std::cerr << name << ": file non trovato\n";
      allImported = false;
      continue;
    }
    ImportResult result;
    // Caught here and not left to RunRegistry, whose handler would end the run and skip the
    // remaining files.
    try {
      result = registry.ImportFile(file, {PathToWide(file.filename()), machine, SystemUserName()});
    } catch (const RegistryError& failure) {
      std::cerr << name << ": " << Utf8(failure.Message()) << '\n';
      allImported = false;
      continue;
    }
    if (result.fault) {
      std::cerr << Utf8(*result.fault) << '\n';
      allImported = false;
      continue;
    }
    // Not a failure: importing the same files again leaves the exit code at success.
    if (result.alreadyImported) {
      std::cout << name << ": già importato\n";
      continue;
    }
    std::cout << name << ": " << result.linesRecorded << " righe registrate, " << result.linesKnown
              << " già note, " << result.linesUnreadable << " illeggibili\n";
    for (const std::wstring& note : result.notes) {
      std::cout << "    " << Utf8(note) << '\n';
    }
  }
  return allImported ? kExitOk : kExitFailed;
}

// The registry decides whether the release is possible. When it refuses, its own reason is
// printed; when it agrees, it supplies the POD code, which the user did not have to type.
int Release(Registry& registry, const RegistryCommandOptions& options) {
  const ReleaseResult result = registry.Release(Utf8ToWide(options.releaseSim),
                                                Utf8ToWide(options.reason), SystemUserName());
  if (!result.released) {
    std::cerr << Utf8(result.reason) << '\n';
    return kExitFailed;
  }
  std::cout << "Rilasciato: il Tavio con SIM " << options.releaseSim << " non serve più il POD "
            << Utf8(result.podCode) << '\n';
  return kExitOk;
}

int RunRegistry(const RegistryCommandOptions& options) {
  int (*run)(Registry&, const RegistryCommandOptions&) = nullptr;
  // The pointers are used without a null check, so DeclareRegistry must have filled in all of
  // them. A new subcommand needs its pair here, or it is parsed and then refused as missing.
  for (const auto& [app, subcommand] :
       {std::pair{options.find, &Find}, std::pair{options.history, &History},
        std::pair{options.exportTo, &Export}, std::pair{options.import, &Import},
        std::pair{options.release, &Release}}) {
    if (app->parsed()) {
      run = subcommand;
    }
  }
  // Tested before the registry is opened, so a bare "registry" is refused without connecting to a
  // server or asking for a password.
  if (run == nullptr) {
    return UsageError(kRegistryCommand,
                      "missing registry command (find, history, export, import or release)");
  }
  std::unique_ptr<Registry> registry;
  // A failure to open ends with the usage code, 2 in the help; the second handler below, for a
  // failure while the subcommand runs, gives 1.
  try {
    registry = OpenChosenRegistry(ChosenRegistryLocation(options.registry));
  } catch (const RegistryError& error) {
    std::cerr << Utf8(error.Message()) << '\n';
    return kExitUsage;
  }
  if (!registry) {
    std::cerr << "Il registro è disattivato: nessun registro in questo computer "
                 "(impostazione \"registro\" o --registry)\n";
    return kExitUsage;
  }
  try {
    const int exitCode = run(*registry, options);
    // Buffered output may fail only when it is flushed, for example on a full disk, so the flush
    // comes before the stream is tested. A result that could not be printed then counts as failed,
    // whatever the subcommand returned.
    std::cout.flush();
    return std::cout ? exitCode : kExitFailed;
  } catch (const RegistryError& error) {
    std::cerr << Utf8(error.Message()) << '\n';
    return kExitFailed;
  }
}

}  // namespace
}  // namespace tavio::cli
