// One slot's recipe against the in-process scripted link: the unit's steps in
// order, the station answering the operations' questions on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "config/ConfigFields.h"
#include "config/ConfigText.h"
#include "operations/FirmwareFiles.h"
#include "operations/SafetyNet.h"
#include "station/StationSlot.h"
#include "station/UnattendedFrontEnd.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;

class RecordingObserver final : public StationObserver {
 public:
  void SlotChanged(const SlotProgress& progress) override {
    if (steps.empty() || steps.back() != progress.step) {
      steps.push_back(progress.step);
    }
  }
  void UnitEnded(const UnitRecord& record, bool) override { ended.push_back(record); }

  std::vector<StationStep> steps;
  std::vector<UnitRecord> ended;
};

UnitsFileRow FreeRow() {
  UnitsFileRow row;
  row.row = 2;
  row.config.PodCode = L"IT001E00000001";
  return row;
}

class StationSlotTest : public ::testing::Test {
 protected:
  StationSlotTest() {
    settings.signalTime = 0s;
    settings.once = true;
    settings.probeInterval = 0ms;
    settings.backupFolder = folder.Path() / "Backup";
  }

  void WithFirmware(std::wstring version) {
    settings.firmwareFolder = folder.Path() / "firmware";
    std::filesystem::create_directories(settings.firmwareFolder);
    for (const FirmwareFile& file : FirmwareFiles) {
      std::ofstream(FirmwareFilePath(settings.firmwareFolder, file), std::ios::binary) << "script";
    }
    settings.firmwareVersion = std::move(version);
  }

  void Script(const std::vector<ScriptedReply>& replies) {
    for (const ScriptedReply& reply : replies) {
      link.Answer(reply);
    }
  }

  // The slot with `once`: the unit it ran.
  UnitRecord RunOneUnit() {
    StationSlot slot(link, clock, L"COM7", queue, settings, observer, stop);
    slot.Run();
    EXPECT_EQ(link.Unused(), 0u) << "the unit ended before its script did";
    if (slot.Units().empty()) {
      ADD_FAILURE() << "no unit ended";
      return {};
    }
    return slot.Units().front();
  }

  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const test::LinkCall& call : link.Calls()) {
      commands.push_back(call.command);
    }
    return commands;
  }

  test::TempDir folder{"tavio-slot"};
  test::Timeline timeline;
  test::FakeLink link{timeline};
  test::FakeClock clock{timeline};
  UnitQueue queue{{FreeRow()}};
  StationSettings settings;
  RecordingObserver observer;
  std::atomic<bool> stop{false};
};

// A unit in AT mode is updated first: the station answers the update's
// question Yes on its own, uploads the five files, reads the unit again and
// takes its row; the copy's question after a failed read it answers No, and
// the unit's verdict says what could not be done, and why.
TEST_F(StationSlotTest, AUnitInAtModeIsUpdatedWithoutAnOperator) {
  WithFirmware(L"Tavio FW 2.0");
  Script({
      {kLinkBadReply, "\r\nERROR\r\n"},  // the wait's "vivo": AT mode
      // Aggiornamento firmware: into AT mode, the five files, the script again.
      {kLinkBadReply, "\r\nERROR\r\n"},
      {kLinkDone, "AT\r\r\nOK\r\n"},
      {kLinkDone, "OK"},
      {kLinkDone, "OK"},
      {kLinkDone, "OK"},
      {kLinkDone, "OK"},
      {kLinkDone, "OK"},
      {kLinkDone, "--->start"},
      // Identificazione, now with the new version.
      {kLinkDone, "vivo\r\r\nOK\r\n"},
      {kLinkDone, "Tavio FW 2.0\r\nOK\r\n"},
      {kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r\n"},
      // Copia di sicurezza: the read gets no answer; the unit still answers,
      // and is the one identified.
      {kLinkDone, "vivo\r\r\nOK\r\n"},
      {kLinkNoReply, ""},
      {kLinkDone, "vivo\r\r\nOK\r\n"},
      {kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r\n"},
  });

  const UnitRecord unit = RunOneUnit();
  EXPECT_FALSE(unit.ok);
  EXPECT_EQ(
      unit.verdict,
      L"Copia di sicurezza: impossibile leggere la configurazione: nessuna risposta dal Tavio");
  EXPECT_EQ(unit.firmwareVersion, L"Tavio FW 2.0");
  EXPECT_EQ(unit.simNumber, L"+393330000001");
  EXPECT_EQ(unit.row, 2);
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "vivo\r", "vivo\r", "AT\r", "AT#wscript=\"unit_f.pyo\",6,1\r",
                            "AT#wscript=\"unit_io.pyo\",6,1\r", "AT#wscript=\"unit_sms.pyo\",6,1\r",
                            "AT#wscript=\"unit_gsm.pyo\",6,1\r",
                            "AT#wscript=\"unit_run.pyo\",6,1\r", "AT#execscr\r", "vivo\r",
                            "firmware\r", "numero\r", "vivo\r", "config\r", "vivo\r", "numero\r"}));
  EXPECT_EQ(observer.steps, (std::vector<StationStep>{StationStep::WaitDevice,
                                                      StationStep::Firmware, StationStep::Identify,
                                                      StationStep::ChooseRow, StationStep::Backup,
                                                      StationStep::Record, StationStep::Stopped}));
  EXPECT_EQ(queue.Statuses().front().state, RowState::Waiting);  // the row goes back
}

// A whole configuration with `pod` and `callers`, as a row over the factory base gives it.
ConfigData Configuration(std::wstring pod, std::wstring callers) {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = std::move(pod);
  data.Callers = std::move(callers);
  return data;
}

// The unit's reply to "config\r" when it holds `data`.
std::string ConfigReply(const ConfigData& data) {
  auto text = std::make_unique<ConfigText>();
  EXPECT_TRUE(FormatConfigText(data, *text));
  return std::string(text->Text()) + "OK\r\n";
}

// A unit that holds another POD and other callers than its row's: the steps
// up to the send's file write, which the caller scripts on.
class StationSlotSendTest : public StationSlotTest {
 protected:
  StationSlotSendTest() {
    UnitsFileRow row = FreeRow();
    row.config = Configuration(L"IT001E00000001", L"3331111111");
    queue_.emplace(std::vector<UnitsFileRow>{row});
  }

  void ScriptUpToTheWrite() {
    Script({
        {kLinkDone, "vivo\r\r\nOK\r\n"},  // the wait
        // Identificazione.
        {kLinkDone, "vivo\r\r\nOK\r\n"},
        {kLinkDone, "Tavio FW 1.11\r\nOK\r\n"},
        {kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r\n"},
        // Copia di sicurezza.
        {kLinkDone, "vivo\r\r\nOK\r\n"},
        {kLinkDone, ConfigReply(Configuration(L"VECCHIO1", L"3339999999"))},
        // Invio configurazione: into AT mode.
        {kLinkDone, "vivo\r\r\nOK\r\n"},
        {kLinkDone, "watchdog\r\r\nOK\r\n"},
        {kLinkDone, "stop\r\r\n--->stop\r\n"},
    });
    if (settings.identifyModule) {
      Script(moduleReplies);
    }
  }

  // What "AT+CGSN" and "AT+CIMI" get back while the station asks them.
  std::vector<ScriptedReply> moduleReplies = {
      {kLinkDone, "AT+CGSN\r\r\n490154203237518\r\n\r\nOK\r\n"},
      {kLinkDone, "AT+CIMI\r\r\n222013330000001\r\n\r\nOK\r\n"},
  };

  UnitRecord RunTheUnit() {
    StationSlot slot(link, clock, L"COM7", *queue_, settings, observer, stop);
    slot.Run();
    EXPECT_EQ(link.Unused(), 0u) << "the unit ended before its script did";
    return slot.Units().empty() ? UnitRecord{} : slot.Units().front();
  }

  std::optional<UnitQueue> queue_;
};

// A failed write names its cause as the link and the reply tell it, and
// lists no field as changed: the unit may hold what it held.
struct SendFailureCase {
  const char* name;
  ScriptedReply write;
  std::wstring verdict;
  // After a write that got no answer the station asks whether the unit is
  // still there ("vivo"): pulled, it is sent nothing more; otherwise the
  // operation starts the script again.
  ScriptedReply after{kLinkDone, "OK\r\n--->start\r\n"};
};

void PrintTo(const SendFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class StationSlotSendFailureTest : public StationSlotSendTest,
                                   public ::testing::WithParamInterface<SendFailureCase> {};

TEST_P(StationSlotSendFailureTest, NamesItsCauseAndChangesNothing) {
  ScriptUpToTheWrite();
  Script({GetParam().write, GetParam().after});

  const UnitRecord unit = RunTheUnit();
  EXPECT_FALSE(unit.ok);
  EXPECT_EQ(unit.verdict, GetParam().verdict);
  EXPECT_TRUE(unit.changed.empty());
  EXPECT_EQ(unit.readBack, L"");
  EXPECT_EQ(unit.sent.size(), kConfigFields.size());  // what was sent stays known
}

INSTANTIATE_TEST_SUITE_P(
    Station, StationSlotSendFailureTest,
    ::testing::Values(
        SendFailureCase{"NoReply",
                        {kLinkNoReply, ""},
                        L"Invio configurazione: nessuna risposta dal Tavio",
                        {kLinkNoReply, ""}},
        SendFailureCase{"LineLost",
                        {kLinkFailed, ""},
                        L"Invio configurazione: collegamento perso (Tavio scollegato?)",
                        {kLinkNoReply, ""}},
        SendFailureCase{"ModuleError",
                        {kLinkBadReply, ">>>\r\nERROR\r\n"},
                        L"Invio configurazione: il modulo ha risposto ERROR"},
        SendFailureCase{"ModuleErrorWithItsCode",
                        {kLinkBadReply, "+CME ERROR: 10\r\n"},
                        L"Invio configurazione: il modulo ha risposto +CME ERROR: 10"},
        SendFailureCase{"ReplyCutShort",
                        {kLinkBadReply, ">>"},
                        L"Invio configurazione: risposta incompleta o non valida dal Tavio"}),
    [](const auto& info) { return std::string(info.param.name); });

// The station asks each module who it is, unless told not to, and a module
// that will not say is provisioned all the same, its IMEI unknown.
struct ModuleCase {
  const char* name;
  bool identifyModule;
  std::vector<ScriptedReply> replies;
  std::wstring imei;
  std::wstring imsi;
};

void PrintTo(const ModuleCase& c, std::ostream* out) {
  *out << c.name;
}

class StationSlotModuleTest : public StationSlotSendTest,
                              public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(StationSlotModuleTest, TheUnitIsKnownByItsModuleWhenItSays) {
  const ModuleCase& c = GetParam();
  settings.identifyModule = c.identifyModule;
  moduleReplies = c.replies;
  ScriptUpToTheWrite();
  Script({
      {kLinkDone, "OK\r\n"},
      {kLinkDone, "OK\r\n--->start\r\n"},
      // Rilettura: what was sent.
      {kLinkDone, "vivo\r\r\nOK\r\n"},
      {kLinkDone, ConfigReply(Configuration(L"IT001E00000001", L"3331111111"))},
  });

  const UnitRecord unit = RunTheUnit();
  EXPECT_TRUE(unit.ok) << WideToUtf8(unit.verdict);
  EXPECT_EQ(unit.imei, c.imei);
  EXPECT_EQ(unit.imsi, c.imsi);
  const std::vector<std::string> commands = Commands();
  const auto stop = std::find(commands.begin(), commands.end(), "stop\r");
  ASSERT_NE(stop, commands.end());
  const std::vector<std::string> asked(stop + 1, stop + 1 + (c.identifyModule ? 2 : 0));
  const std::vector<std::string> queries = {"AT+CGSN\r", "AT+CIMI\r"};
  EXPECT_EQ(asked, c.identifyModule ? queries : std::vector<std::string>());
  EXPECT_TRUE(stop[asked.size() + 1].starts_with("AT#wscript=\"config.txt\","))
      << stop[asked.size() + 1];
}

INSTANTIATE_TEST_SUITE_P(
    Station, StationSlotModuleTest,
    ::testing::Values(ModuleCase{"Asked",
                                 true,
                                 {{kLinkDone, "AT+CGSN\r\r\n490154203237518\r\n\r\nOK\r\n"},
                                  {kLinkDone, "AT+CIMI\r\r\n222013330000001\r\n\r\nOK\r\n"}},
                                 L"490154203237518",
                                 L"222013330000001"},
                      ModuleCase{"NotAsked", false, {}, L"", L""},
                      ModuleCase{"ModuleError",
                                 true,
                                 {{kLinkBadReply, "AT+CGSN\r\r\nERROR\r\n"},
                                  {kLinkBadReply, "AT+CIMI\r\r\n+CME ERROR: 10\r\n"}},
                                 L"",
                                 L""},
                      ModuleCase{"WrongCheckDigit",
                                 true,
                                 {{kLinkDone, "\r\n490154203237519\r\n\r\nOK\r\n"},
                                  {kLinkDone, "\r\n222013330000001\r\n\r\nOK\r\n"}},
                                 L"",
                                 L"222013330000001"}),
    [](const auto& info) { return std::string(info.param.name); });

// The read-back finds other values than those sent: the operator is told
// the fields by the configuration dialog's names, the report's column keeps
// their keys, and none counts as changed.
TEST_F(StationSlotSendTest, AReadBackThatDiffersNamesTheFieldsAndListsNoneAsChanged) {
  ScriptUpToTheWrite();
  Script({
      {kLinkDone, "OK\r\n"},
      {kLinkDone, "OK\r\n--->start\r\n"},
      // Rilettura.
      {kLinkDone, "vivo\r\r\nOK\r\n"},
      {kLinkDone, ConfigReply(Configuration(L"VECCHIO1", L"3339999999"))},
  });

  const UnitRecord unit = RunTheUnit();
  EXPECT_FALSE(unit.ok);
  EXPECT_EQ(unit.verdict,
            L"Rilettura: il Tavio conserva valori diversi da quelli inviati (Codice POD, "
            L"Chiamanti abilitati (CLI))");
  EXPECT_EQ(unit.readBack, L"Diversa: codice POD, numeri");
  EXPECT_TRUE(unit.changed.empty());
}

}  // namespace
}  // namespace tavio
