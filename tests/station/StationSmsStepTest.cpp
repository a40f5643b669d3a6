// The slot's "Prova SMS" after the read-back: the unit's status command by
// SMS through a modem shared by the slots, against the in-process scripted
// links of the unit and of the modem.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "config/ConfigText.h"
#include "sms/SmsStatusCheck.h"
#include "station/StationReport.h"
#include "station/StationSlot.h"
#include "tests/sms/ModemScript.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

using namespace std::chrono_literals;

// The first test delivers its answer from this number, and the unit's script below reports the
// same one in its +CNUM reply, so the two must change together.
constexpr std::wstring_view kUnitSim = L"+393330000001";

class StepsSeen final : public StationObserver {
 public:
  void SlotChanged(const SlotProgress& progress) override {
    // A step may report several times as its detail changes. Storing only the changes lets a test
    // compare the exact order of the steps, and a step entered again later would be listed again.
    if (steps.empty() || steps.back() != progress.step) {
      steps.push_back(progress.step);
    }
    details.push_back(progress.detail);
  }
  void UnitEnded(const UnitRecord&, bool) override {}

  std::vector<StationStep> steps;
  std::vector<std::wstring> details;
};

// Serves both as the queue's row and, formatted, as the configuration the unit answers with, so
// the read-back finds just what the row asks for.
ConfigData RowConfiguration() {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E00000001";
  data.Callers = L"3331111111;3401234567";
  return data;
}

std::string ConfigReply(const ConfigData& data) {
  auto text = std::make_unique<ConfigText>();
  EXPECT_TRUE(FormatConfigText(data, *text));
  return std::string(text->Text()) + "OK\r\n";
}

class StationSmsStepTest : public testing::Test {
 protected:
  StationSmsStepTest() {
    // With no time given to the signal, the slot goes from ReadBack straight to SmsCheck, as the
    // expected steps below show.
    settings_.signalTime = 0s;
    settings_.once = true;
    settings_.probeInterval = 0ms;
    settings_.backupFolder = folder_.Path() / "Backup";
    settings_.smsModem = &shared_;
    // Together with the 1000 ms given to shared_ this leaves room for two looks at the modem's
    // messages, at 1 s and at 2 s. The replies scripted in each test count on it.
    settings_.smsTimeout = 2s;
    settings_.identifyModule = false;  // the unit's script has no module queries
    AnswerReadyModem(modemLink_);
    // Prepare talks through modemLink_, so its replies must be queued first. What a test queues
    // later is then left for the SMS step alone.
    modem_.Prepare();
    // The unit, from its wait to its read-back, holding what it is sent.
    const ConfigData row = RowConfiguration();
    // The replies are handed out in this order, so a command added to the slot's sequence needs
    // its reply at the same place here. The configuration comes twice: before the send for the
    // backup, and after the restart for the read-back.
    for (const ScriptedReply& reply : std::vector<ScriptedReply>{
             {kLinkDone, "vivo\r\r\nOK\r\n"},
             {kLinkDone, "vivo\r\r\nOK\r\n"},
             {kLinkDone, "Tavio FW 1.11\r\nOK\r\n"},
             {kLinkDone, "+CNUM: \"\",\"+393330000001\",145\r\nOK\r\n"},
             {kLinkDone, "vivo\r\r\nOK\r\n"},
             {kLinkDone, ConfigReply(row)},
             {kLinkDone, "vivo\r\r\nOK\r\n"},
             {kLinkDone, "watchdog\r\r\nOK\r\n"},
             {kLinkDone, "stop\r\r\n--->stop\r\n"},
             {kLinkDone, "OK\r\n"},
             {kLinkDone, "OK\r\n--->start\r\n"},
             {kLinkDone, "vivo\r\r\nOK\r\n"},
             {kLinkDone, ConfigReply(row)},
         }) {
      unitLink_.Answer(reply);
    }
  }

  UnitRecord RunTheUnit() {
    UnitsFileRow row;
    row.row = 2;
    row.config = RowConfiguration();
    UnitQueue queue({row});
    StationSlot slot(unitLink_, clock_, L"COM7", queue, settings_, observer_, stop_);
    slot.Run();
    // Checked even where the unit is meant to fail: a reply left over means the slot stopped at an
    // earlier step than the test is about.
    EXPECT_EQ(unitLink_.Unused(), 0u) << "the unit ended before its script did";
    EXPECT_EQ(modemLink_.Unused(), 0u) << "the modem's script was not used up";
    // Calling front() on an empty vector is undefined, so a run without units gives a blank record
    // and the test's own checks fail instead.
    return slot.Units().empty() ? UnitRecord{} : slot.Units().front();
  }

  // Members are built in this order and later ones hold earlier ones: timeline, link, modem,
  // shared modem. Moving one above what it refers to would hand out an object not yet built.
  TempDir folder_{"tavio-sms-step"};
  Timeline timeline_;
  FakeLink unitLink_{timeline_};
  Timeline modemTimeline_;
  FakeLink modemLink_{modemTimeline_};
  FakeClock clock_{timeline_};
  SmsModem modem_{modemLink_, {}};
  SharedSmsModem shared_{modem_, clock_, 1000ms};
  StationSettings settings_;
  StepsSeen observer_;
  std::atomic<bool> stop_{false};
};

TEST_F(StationSmsStepTest, TheRightAnswerAfterTheReadBackIsOk) {
  // The messages are listed once before the command goes out, here with none stored, and "+CMGS:
  // 3" is the modem's acceptance of the sent SMS.
  modemLink_.Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, ModemOk("+CMGS: 3"));
  modemLink_.Answer(kLinkDone,
                    CmglReply({{4, DeliverFrom(kUnitSim,
                                               L"utenza IT001E00000001 stato - Input=1 - "
                                               L"Output=0")[0]}}));
  // One more command follows once the answer is found. Without this reply the script would be one
  // short.
  modemLink_.Answer(kLinkDone, ModemOk());

  const UnitRecord unit = RunTheUnit();

  EXPECT_TRUE(unit.ok) << WideToUtf8(unit.verdict);
  EXPECT_EQ(unit.smsTest, L"OK");
  // The answer is there at the first look, one 1000 ms interval after the send. The time is the
  // fake clock's, so an exact comparison holds.
  EXPECT_EQ(unit.smsSeconds, 1.0);
  EXPECT_EQ(observer_.steps,
            (std::vector<StationStep>{
                StationStep::WaitDevice, StationStep::Identify, StationStep::ChooseRow,
                StationStep::Backup, StationStep::Send, StationStep::ReadBack,
                StationStep::SmsCheck, StationStep::Record, StationStep::Stopped}));
  EXPECT_NE(std::find(observer_.details.begin(), observer_.details.end(),
                      L"In attesa della risposta: 2 s"),
            observer_.details.end());
  const std::string line = FormatStationReportLine(unit);
  EXPECT_TRUE(line.ends_with(";OK;1,0")) << line;
  EXPECT_TRUE(StationReportHeader({}, true).ends_with(";esito;secondi;prova SMS;secondi SMS"));
}

TEST_F(StationSmsStepTest, NoAnswerFailsTheUnit) {
  modemLink_.Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, ModemOk("+CMGS: 3"));
  // Two empty lists, at 1 s and 2 s, use up the 2 s of smsTimeout.
  modemLink_.Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, CmglReply({}));

  const UnitRecord unit = RunTheUnit();

  EXPECT_FALSE(unit.ok);
  // The verdict names the step before the reason, while the report's SMS column holds the reason
  // alone.
  EXPECT_EQ(WideToUtf8(unit.verdict), "Prova SMS: nessuna risposta entro 2 s");
  EXPECT_EQ(unit.smsTest, L"nessuna risposta entro 2 s");
  EXPECT_TRUE(FormatStationReportLine(unit).ends_with(";nessuna risposta entro 2 s;2,0"))
      << FormatStationReportLine(unit);
}

TEST_F(StationSmsStepTest, AUnitThatFailsBeforeLeavesTheColumnsEmpty) {
  UnitRecord unit;
  // An engaged but empty smsTest means the SMS test was asked for and not reached: the line keeps
  // both columns, empty, hence the closing ";;".
  unit.smsTest.emplace();
  EXPECT_TRUE(FormatStationReportLine(unit).ends_with(";;")) << FormatStationReportLine(unit);
  unit.smsTest.reset();
  EXPECT_EQ(StationReportHeader({}).find("SMS"), std::string::npos);
}

}  // namespace
}  // namespace tavio::test
