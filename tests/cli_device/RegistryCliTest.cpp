// tavio-cli and the fleet registry: `tavio-cli registry` over the files it
// imports, and the device commands recording a single unit's operations
// against tavio-sim (the registry in the test's own data folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "base/UserName.h"
#include "operations/OperationJournal.h"
#include "station/StationReport.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/FileText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 14/12/2026 at noon UTC: the same day in any time zone the test runs in.
const std::chrono::system_clock::time_point kDay =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + 12h;
// Plain ASCII, as is kSim, so Report() and Journal() can widen them character by character.
constexpr std::string_view kPod = "IT001E00000001";
// Kept with its prefix. The tests look it up by its last digits and without +39 as well.
constexpr std::string_view kSim = "+393331234567";

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

class RegistryCli : public ::testing::Test {
 protected:
  // The test's own folder is handed to RunCli, and the registry and the journal are looked for
  // beneath it, so tests don't see each other's units.
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, scratch.Path()); }
  CliResult Registry(std::vector<std::string> args) {
    // Goes in front of everything, so a case may put an option such as --registry before the
    // subcommand.
    args.insert(args.begin(), "registry");
    return Run(args);
  }
  // Where the registry is expected when neither --registry nor the setting names another; tests
  // also check that it is absent.
  fs::path DefaultRegistry() const {
    return DataHomeOf(scratch.Path()) / "tavio" / "registro.sqlite";
  }
  fs::path In(const std::string& name) const { return scratch.Path() / name; }

  // The station's report of one unit provisioned OK on PC-1.
  fs::path Report() const {
    UnitRecord record;
    // Started 95 s before its end, so the unit has a duration that isn't zero.
    record.started = kDay - 95s;
    record.ended = kDay;
    // COM3 here and COM4 in Journal() let the tests tell from the history which file an entry came
    // from.
    record.port = L"COM3";
    record.row = 2;
    record.podCode = std::wstring(kPod.begin(), kPod.end());
    record.simNumber = std::wstring(kSim.begin(), kSim.end());
    record.ok = true;
    record.verdict = L"OK";
    const fs::path file = In("rapporto.csv");
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. The same holds in Journal().
    EXPECT_TRUE(AppendStationReport(file, record));
    return file;
  }
  // A journal of one operation on the same unit, an hour later.
  fs::path Journal() const {
    const fs::path file = In("registro-operazioni.csv");
    EXPECT_TRUE(AppendJournalLine(
        file, {kDay + 1h, L"COM4", std::wstring(kPod.begin(), kPod.end()),
               std::wstring(kSim.begin(), kSim.end()), L"Lettura log", L"Eseguito", L""}));
    return file;
  }

  TempDir scratch{"tavio-cli-registry"};
};

// A day's work imported, looked up, exported and released.
TEST_F(RegistryCli, ImportedUnitsAreFoundHistoriedExportedAndReleased) {
  const fs::path report = Report();
  const fs::path journal = Journal();
  // The bench comes from --machine, as the records written above name only a port; the later
  // checks look for "PC-1 COM3" and "PC-1 COM4".
  const CliResult imported =
      Registry({"import", "--machine", "PC-1", report.string(), journal.string()});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  // Compared whole: one line for each file, in the order of the arguments.
  EXPECT_EQ(imported.out, report.string() + ": 1 righe registrate, 0 già note, 0 illeggibili\n" +
                              journal.string() +
                              ": 1 righe registrate, 0 già note, 0 illeggibili\n");
  EXPECT_TRUE(fs::exists(DefaultRegistry()));
  // The same content again records nothing.
  EXPECT_EQ(Registry({"import", report.string()}).out, report.string() + ": già importato\n");

  // A piece of the number is enough: "1234567" is the end of +393331234567.
  const CliResult found = Registry({"find", "1234567"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  std::vector<std::string> lines;
  // Collects the pieces that end in a line break: "a\nb\n" gives "a" and "b". Text after the last
  // break would be left out.
  for (std::size_t at = 0, end; (end = found.out.find('\n', at)) != std::string::npos;
       at = end + 1) {
    lines.push_back(found.out.substr(at, end - at));
  }
  // Two lines are the heading and one unit, although two files spoke of it. ASSERT, because the
  // checks below index both lines.
  ASSERT_EQ(lines.size(), 2u) << found.out;
  EXPECT_TRUE(lines[0].starts_with("POD ")) << lines[0];
  for (const std::string_view column :
       {"SIM", "IMEI", "Stato", "Dal", "Banco", "Operatore", "Esito"}) {
    EXPECT_TRUE(Has(lines[0], column)) << column;
  }
  for (const std::string_view value :
       {kPod, kSim, std::string_view("in servizio"), std::string_view("14/12/2026"),
        std::string_view("PC-1 COM3")}) {
    EXPECT_TRUE(Has(lines[1], value)) << value << " in " << lines[1];
  }
  // The columns line up: the SIM starts where its heading does.
  EXPECT_EQ(lines[0].find("SIM"), lines[1].find(kSim));

  const CliResult history = Registry({"history", std::string(kPod)});
  EXPECT_EQ(history.exitCode, 0) << history.err;
  // Offsets in the output: a smaller one is nearer the top. The operation is an hour later than
  // the station's record, so it must come first.
  const std::size_t operation = history.out.find("Operazione  banco PC-1 COM4");
  const std::size_t station = history.out.find("Stazione  banco PC-1 COM3");
  // Neither imported file has such an entry; the registry adds it. Only its presence is checked,
  // not its place.
  const std::size_t claimed = history.out.find("Presa in carico");
  EXPECT_NE(operation, std::string::npos) << history.out;
  EXPECT_NE(station, std::string::npos) << history.out;
  EXPECT_NE(claimed, std::string::npos) << history.out;
  EXPECT_LT(operation, station) << "newest first:\n" << history.out;
  EXPECT_TRUE(Has(history.out, "    Lettura log: Eseguito\n")) << history.out;
  EXPECT_TRUE(Has(history.out, "    esito: OK\n")) << history.out;

  // --to takes its whole day; the day after holds nothing.
  const CliResult exported =
      Registry({"export", "--from", "14/12/2026", "--to", "2026-12-14", In("mese.csv").string()});
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  // One unit takes the singular, "unità esportata"; the empty export further down takes the
  // plural.
  EXPECT_EQ(exported.out, "1 unità esportata in " + In("mese.csv").string() + "\n");
  const std::string csv = ReadAll(In("mese.csv"));
  // The export opens with the UTF-8 byte order mark.
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF")) << csv;
  EXPECT_TRUE(Has(csv, kPod)) << csv;
  // An empty range is not an error: the file is written all the same, just without the unit.
  EXPECT_EQ(Registry({"export", "--from", "15/12/2026", In("dopo.csv").string()}).out,
            "0 unità esportate in " + In("dopo.csv").string() + "\n");
  EXPECT_FALSE(Has(ReadAll(In("dopo.csv")), kPod));

  // The number is given without +39 and still matches the one stored with it; the reply repeats it
  // as typed.
  const CliResult released = Registry({"release", "3331234567", "--reason", "Tavio guasto"});
  EXPECT_EQ(released.exitCode, 0) << released.err;
  EXPECT_EQ(released.out, "Rilasciato: il Tavio con SIM 3331234567 non serve più il POD " +
                              std::string(kPod) + "\n");
  // Releasing doesn't remove the unit: it is still found, with another state.
  EXPECT_TRUE(Has(Registry({"find", std::string(kPod)}).out, "rilasciato"));
  // The name is whoever runs the test, so it is asked of the system and not written here.
  EXPECT_TRUE(
      Has(Registry({"history", "3331234567"}).out,
          "    motivo: Tavio guasto, rilasciato da " + WideToUtf8(SystemUserName()) + "\n"));
  // Released already: nothing more to release.
  EXPECT_EQ(Registry({"release", "3331234567", "--reason", "ancora"}).exitCode, 1);
}

// One file that cannot be imported leaves the others imported.
TEST_F(RegistryCli, AFileThatFailsLeavesTheOthersImported) {
  // A configuration text: it exists and can be read, but it is neither a journal nor a station
  // report.
  std::ofstream(In("base.txt"), std::ios::binary) << "codice POD =IT001E1\r\nnumeri =\r\n";
  const fs::path journal = Journal();
  // The good file comes last, so it is imported only if the two failures before it don't end the
  // run.
  const CliResult imported =
      Registry({"import", In("manca.csv").string(), In("base.txt").string(), journal.string()});
  EXPECT_EQ(imported.exitCode, 1);
  // Standard output speaks only of the file that went in, the failures go to standard error, and
  // one failure is enough for exit code 1.
  EXPECT_EQ(imported.out, journal.string() + ": 1 righe registrate, 0 già note, 0 illeggibili\n");
  EXPECT_TRUE(Has(imported.err, In("manca.csv").string() + ": file non trovato\n")) << imported.err;
  EXPECT_TRUE(Has(imported.err, "base.txt")) << imported.err;
  // Shows that the journal's record was really stored and not only reported.
  EXPECT_EQ(Registry({"history", std::string(kPod)}).exitCode, 0);
}

struct BadCase {
  // Becomes part of the test's name, so GoogleTest wants it unique and made of letters, digits and
  // underscores.
  std::string name;
  // What follows "registry". An argument starting with '@' stands for a file in the test's folder,
  // whose path isn't known when the table is built.
  std::vector<std::string> args;
  // In the table, 2 goes with a command line that cannot be accepted or a registry that is off or
  // unusable, 1 with a command that was tried and found nothing or failed.
  int exitCode;
  std::string said;  // on standard output (nothing found) or standard error
};
// GoogleTest finds this by its name and prints the case with it, instead of a dump of the struct's
// bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistryCliRefusal : public RegistryCli, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RegistryCliRefusal, SaysWhyAndWritesNothing) {
  const BadCase& c = GetParam();
  // Stands in for a file to import in one case and for a registry in another.
  std::ofstream(In("testo.txt")) << "not a registry\n";
  // A unit in the registry, so that what is refused is refused for itself.
  ASSERT_EQ(Registry({"import", Report().string()}).exitCode, 0);

  // A copy, since the parameter is const and the '@' names have to be replaced.
  std::vector<std::string> args = c.args;
  for (std::string& arg : args) {
    if (arg.starts_with("@")) {
      arg = In(arg.substr(1)).string();
    }
  }
  const CliResult result = Registry(args);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
  // The two streams are joined because the table doesn't say which one carries the text.
  EXPECT_TRUE(Has(result.out + result.err, c.said)) << result.out << result.err;
  // Every export case that names a file uses this name, so a refused export may not even leave an
  // empty one.
  EXPECT_FALSE(fs::exists(In("uscita.csv")));
}

// The dates fail in different ways: 31/02/2026 has the right form but no such day exists, "domani"
// is no date at all, and 31/12/9999 lies beyond a clock that counts nanoseconds in 64 bits, which
// ends in 2262.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RegistryCliRefusal,
    ::testing::ValuesIn(std::vector<BadCase>{
        {"NoSubcommand", {}, 2, "missing registry command"},
        {"FindsNothing", {"find", "IT999"}, 1, "Nessuna unità trovata"},
        {"FindOfAnEmptyText", {"find", ""}, 2, "find needs a text to look for"},
        {"HistoryOfAnUnknownSim", {"history", "+393339999999"}, 1, "Nulla registrato per"},
        {"NoDay", {"export", "--from", "31/02/2026", "@uscita.csv"}, 2, "non è una data"},
        {"NotADate", {"export", "--to", "domani", "@uscita.csv"}, 2, "\"domani\" non è una data"},
        {"PastTheClock", {"export", "--to", "31/12/9999", "@uscita.csv"}, 2, "non è una data"},
        {"FromAfterTo",
         {"export", "--from", "2026-12-15", "--to", "14/12/2026", "@uscita.csv"},
         2,
         "la data di --from viene dopo quella di --to"},
        {"ExportWithoutFile", {"export", "--from", "2026-12-15"}, 2, "export needs the file"},
        {"ImportOfAMissingFile", {"import", "@manca.csv"}, 1, "manca.csv: file non trovato"},
        {"ImportOfAFileNeitherJournalNorReport", {"import", "@testo.txt"}, 1, "testo.txt"},
        {"ReleaseWithoutReason", {"release", "3331234567"}, 2, "release needs --reason TEXT"},
        {"ReleaseOfAnUnknownSim",
         {"release", "3339999999", "--reason", "guasto"},
         1,
         "Nessun Tavio con SIM +393339999999 nel registro."},
        {"ReleaseOfNoSimNumber",
         {"release", "abc", "--reason", "guasto"},
         1,
         "non è un numero SIM"},
        {"RegistryOff", {"find", "IT001", "--registry", "no"}, 2, "Il registro è disattivato"},
        {"RegistryOffBeforeTheSubcommand",
         {"--registry", "off", "history", "IT001"},
         2,
         "Il registro è disattivato"},
        {"RegistryThatIsNoRegistry", {"find", "IT001", "--registry", "@testo.txt"}, 2, "testo.txt"},
    }),
    [](const auto& info) { return info.param.name; });

// The setting "registro" chooses the registry when --registry does not.
TEST_F(RegistryCli, TheStoredSettingChoosesTheRegistry) {
  const fs::path config = In("xdg");
  fs::create_directories(config / "Melk");
  // Set before the first command so that the tool inherits it. It moves only the settings; the
  // default registry's place stays the same, so its absence below means something.
  const ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
  // The folder "altrove" is not made here, so the import has to create it along with the registry.
  const fs::path file = In("altrove") / "flotta.sqlite";
  std::ofstream(config / "Melk" / "Tavio.conf") << "[Settings]\nregistro=" << file.string() << "\n";

  EXPECT_EQ(Registry({"import", Report().string()}).exitCode, 0);
  EXPECT_TRUE(fs::exists(file));
  // The setting replaces the default registry; it is not written to in addition.
  EXPECT_FALSE(fs::exists(DefaultRegistry()));
  EXPECT_EQ(Registry({"find", std::string(kPod)}).exitCode, 0);
  // --registry wins over the setting.
  EXPECT_EQ(Registry({"find", std::string(kPod), "--registry", ""}).exitCode, 1);

  // Opening the file again empties it, so this becomes the only value. "no" in the setting turns
  // the registry off just as it does after --registry.
  std::ofstream(config / "Melk" / "Tavio.conf") << "[Settings]\nregistro=no\n";
  const CliResult off = Registry({"find", std::string(kPod)});
  EXPECT_EQ(off.exitCode, 2);
  EXPECT_TRUE(Has(off.err, "Il registro è disattivato")) << off.err;
}

// Starts from the defaults and changes only the POD and the callers, so two of these differ in
// nothing but the callers.
ConfigData Sent(std::wstring callers) {
  ConfigData data = Defaults();
  data.PodCode = L"IT001E55554444";
  data.Callers = std::move(callers);
  return data;
}

// Overwrites the file, which lets both sends use the same path.
fs::path FileWith(const ConfigData& data, const fs::path& file) {
  std::ofstream(file, std::ios::binary) << ConfigTextOf(data);
  return file;
}

// Two sends to one unit: each operation, each configuration with what it
// changed and each copy kept is in the unit's history, standard error as
// without a registry.
TEST_F(RegistryCli, ADeviceCommandRecordsItsOperationConfigurationAndCopy) {
  SimProcess sim({"--fast"});
  const fs::path copies = In("copie");
  // The order matters: the second send is the one that shows a change, from 3331112222 to
  // 3339998888.
  for (const wchar_t* callers : {L"3331112222", L"3339998888"}) {
    const CliResult sent =
        Run({"send-config", "--device", sim.DevicePath(),
             FileWith(Sent(callers), In("nuova.txt")).string(), "--backup", copies.string()});
    // ASSERT, since the history checks below make sense only if both sends succeeded.
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_FALSE(Has(sent.err, "Registro")) << sent.err;
  }

  const CliResult history = Registry({"history", "IT001E55554444"});
  EXPECT_EQ(history.exitCode, 0) << history.err;
  // A device command records the machine's own name and the port it used, whereas an import is
  // told the bench with --machine.
  const std::string bench = "banco " + WideToUtf8(SystemMachineName()) + " " + sim.DevicePath();
  EXPECT_TRUE(Has(history.out, "Configurazione inviata  ")) << history.out;
  EXPECT_TRUE(Has(history.out, "    numeri: 3331112222 → 3339998888\n")) << history.out;
  EXPECT_TRUE(Has(history.out, "Copia di sicurezza  ")) << history.out;
  // Joins the operation's result and its copy, so the two must stand together in one entry. It
  // stops at the underscore because the rest of the copy's name isn't fixed here.
  EXPECT_TRUE(Has(history.out,
                  "    Invio dati configurazione: Invio configurazione eseguito con "
                  "successo\n    copia: IT001E55554444_"))
      << history.out;
  EXPECT_TRUE(Has(history.out, bench)) << history.out;
  // Newest first: the second send's changes before the first send's operation.
  EXPECT_LT(history.out.find("numeri: 3331112222 → 3339998888"),
            history.out.rfind("Invio dati configurazione:"));
  // The journal has its lines as ever, and importing it later repeats none.
  const fs::path journal = DocumentsOf(scratch.Path()) / "Tavio" / "registro-operazioni.csv";
  // One line for each send: the journal is kept beside the registry, not replaced by it.
  EXPECT_EQ(JournalLines(journal).size(), 2u);
  // Both lines are already known from when the commands ran, so the import adds nothing.
  EXPECT_EQ(Registry({"import", journal.string()}).out,
            journal.string() + ": 0 righe registrate, 2 già note, 0 illeggibili\n");
}

// A registry that cannot be opened costs the command nothing but one line
// on standard error; with the registry off nothing is even tried.
struct UnreachableCase {
  std::string name;
  // Added after the info command, with '@' read as in BadCase. Empty leaves the tool on its
  // default registry.
  std::vector<std::string> registryArgs;
};
void PrintTo(const UnreachableCase& c, std::ostream* out) {
  *out << c.name;
}
class RegistryCliUnreachable : public RegistryCli,
                               public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(RegistryCliUnreachable, TheCommandSucceedsAndSaysSoOnce) {
  // The data folder is a file: the default registry's folder cannot be made.
  std::ofstream(DataHomeOf(scratch.Path())) << "a file where the folder should be";
  std::ofstream(In("testo.txt")) << "not a registry\n";
  std::vector<std::string> args{"info", "--device", ""};
  SimProcess sim({"--fast"});
  // Filled in only now, as the device's path is known once the simulator runs.
  args[2] = sim.DevicePath();
  for (const std::string& arg : GetParam().registryArgs) {
    args.push_back(arg.starts_with("@") ? In(arg.substr(1)).string() : arg);
  }

  const CliResult result = Run(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(result.out.empty());
  const std::string told = "Registro non raggiungibile: ";
  // ASSERT, because the next check skips exactly the length of this text and relies on it standing
  // at the start.
  ASSERT_TRUE(result.err.starts_with(told)) << result.err;
  // Searching from the end of the first notice finds only a second one.
  EXPECT_EQ(result.err.find(told, told.size()), std::string::npos) << result.err;
  // A single line break also rules out any other message on standard error.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  // The journal line is written even though the registry could not be.
  EXPECT_EQ(JournalLines(DocumentsOf(scratch.Path()) / "Tavio" / "registro-operazioni.csv").size(),
            1u);
}

INSTANTIATE_TEST_SUITE_P(Registries, RegistryCliUnreachable,
                         ::testing::ValuesIn(std::vector<UnreachableCase>{
                             {"DefaultFolderCannotBeMade", {}},
                             {"FileThatIsNoRegistry", {"--registry", "@testo.txt"}},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST_F(RegistryCli, WithTheRegistryOffNothingChanges) {
  SimProcess sim({"--fast"});
  const CliResult result = Run({"info", "--device", sim.DevicePath(), "--registry", "no"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // With the registry switched off on purpose there is no notice, unlike when it cannot be
  // reached.
  EXPECT_EQ(result.err, "");
  // Even the data folder is missing, so the tool didn't create a registry and leave it unused.
  EXPECT_FALSE(fs::exists(DataHomeOf(scratch.Path())));
  // Turning the registry off doesn't turn off the journal.
  EXPECT_EQ(JournalLines(DocumentsOf(scratch.Path()) / "Tavio" / "registro-operazioni.csv").size(),
            1u);
}

}  // namespace
}  // namespace tavio::test
