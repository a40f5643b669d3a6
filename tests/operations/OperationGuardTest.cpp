/*
 * Holds a device session to one operation at a time. The table test starts an entry point from
 * inside the link's reply to a running log read and expects a refusal that leaves no trace in the
 * link calls, the buffer or the running signals. The other tests show that the session is free
 * again once an operation returns, and stays taken while the test mode dialog is open.
 */
#include <functional>
#include <string>

#include "operations/CommandLog.h"
#include "operations/DeviceInfo.h"
#include "operations/FactoryDefaults.h"
#include "operations/FirmwareUpdate.h"
#include "operations/ReadConfig.h"
#include "operations/SendConfig.h"
#include "operations/TestMode.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

struct EntryPoint {
  std::string name;
  std::function<Outcome(DeviceSession&)> start;
};
void PrintTo(const EntryPoint& c, std::ostream* out) {
  *out << c.name;
}

ConfigData gData;
ConfigText gText;

// The two configuration operations also take data and text, so lambdas bind them to the globals
// above; the others already fit the signature of start.
const EntryPoint kEntryPoints[] = {
    {"ReadConfig", [](DeviceSession& s) { return OnReadConfig(s, gData, gText); }},
    {"SendConfig", [](DeviceSession& s) { return OnSendConfig(s, gData, gText); }},
    {"ReadLog", OnReadLog},
    {"ClearLog", OnClearLog},
    {"FactoryDefaults", OnFactoryDefaults},
    {"DeviceInfo", OnDeviceInfo},
    {"TestMode", OnTestMode},
    {"FirmwareUpdate", OnFirmwareUpdate},
};

class SecondOperation : public DeviceFixture, public ::testing::WithParamInterface<EntryPoint> {};

// A command dispatched while an operation waits for the device is refused:
// nothing is sent, nothing is shown, and the first one goes on undisturbed.
TEST_P(SecondOperation, IsRefusedWhileOneRuns) {
  Outcome second = Outcome::Done;
  Script(kScriptRunning);
  // The callback starts the second operation while OnReadLog is still inside this exchange, so the
  // overlap needs no second thread.
  link.Answer(kLinkDone, "the log\r\nOK\r\n",
              [this, &second] { second = GetParam().start(session); });
  EXPECT_FALSE(session.OperationRunning());

  EXPECT_EQ(OnReadLog(session), Outcome::Done);
  EXPECT_EQ(second, Outcome::Refused);
  // One call is the mode check and one the log read; a third would come from the refused
  // operation.
  EXPECT_EQ(link.Calls().size(), 2u);
  EXPECT_EQ(timeline.back(), "log dialog");
  EXPECT_EQ(session.LogBuffer().Text(), "the log\r\nOK\r\n");
  // A refused start must not signal: if it ended the running operation on its way out, a further
  // change would stand here.
  EXPECT_EQ(frontEnd.operationChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(session.OperationRunning());
}

INSTANTIATE_TEST_SUITE_P(Operations, SecondOperation, ::testing::ValuesIn(kEntryPoints),
                         [](const auto& info) { return info.param.name; });

using OperationGuardTest = DeviceFixture;

TEST_F(OperationGuardTest, OperationsRunOneAfterTheOther) {
  Script(Join({kScriptRunning, {{kLinkDone, "OK"}}, kScriptRunning, {{kLinkDone, "OK"}}}));
  EXPECT_EQ(OnClearLog(session), Outcome::Done);
  EXPECT_EQ(OnClearLog(session), Outcome::Done);
  EXPECT_EQ(frontEnd.operationChanges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(OperationGuardTest, TestModeDialogHoldsTheSessionUntilItCloses) {
  Script(kScriptRunning);
  Outcome second = Outcome::Done;
  frontEnd.onTestModeDialog = [this, &second](TestMode&) { second = OnClearLog(session); };
  EXPECT_EQ(OnTestMode(session), Outcome::Done);
  EXPECT_EQ(second, Outcome::Refused);
  EXPECT_FALSE(session.OperationRunning());
}

}  // namespace
}  // namespace tavio::test
