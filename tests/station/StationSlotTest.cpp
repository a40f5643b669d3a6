// One slot's recipe against the in-process scripted link: the unit's steps in
// order, the station answering the operations' questions on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "base/CodePage.h"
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
// that question is the unit's verdict.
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
  EXPECT_EQ(unit.verdict, L"Copia di sicurezza: " + OneLine(kBackupReadFailed));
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

}  // namespace
}  // namespace tavio
