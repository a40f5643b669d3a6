/*
 * Runs the reading of the device's configuration against a scripted link and compares the whole
 * timeline: busy box, commands, then message or dialog. The table covers a unit with its script
 * running or stopped, failed exchanges and faulty text, and states for each whether the caller's
 * configuration is replaced. A last test follows the data through the dialog, where edits change
 * the configuration but not the text that was read.
 */
#include <string>

#include "config/ConfigText.h"
#include "operations/ReadConfig.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

const std::string kReadConfig = "LeggiFile config\\r timeout=3 kept";

// The device's configuration: the defaults with a POD code.
ConfigData DeviceConfig() {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E12345678";
  return data;
}

// Built with FormatConfigText, so the reply follows the format if that changes. The closing OK is
// part of what the device sends, and reading must cope with it after the last configuration line.
std::string DeviceConfigReply() {
  ConfigText text;
  FormatConfigText(DeviceConfig(), text);
  return std::string(text.Text()) + "OK\r\n";
}

struct ReadConfigCase {
  std::string name;
  Replies replies;
  Lines expected;
  Outcome outcome;
  // True expects the caller's data to equal DeviceConfig(); false expects it exactly as it was
  // before the call.
  bool dataReplaced;
};
void PrintTo(const ReadConfigCase& c, std::ostream* out) {
  *out << c.name;
}

const std::wstring kCommandError = L"Errore nell'esecuzione del comando";

// In each case the busy box is destroyed before the message or dialog appears. ExchangeFailed and
// BadReply carry a perfectly good configuration on purpose: the link result is judged first, and
// the text of a failed exchange must not be used.
std::vector<ReadConfigCase> Cases() {
  // The opening shared by the cases that find the script running and get as far as the read
  // command.
  const Lines readAfterRunning = Join({{kBusyOpen}, kEnsureRunning, {kBusyReading, kReadConfig}});
  const Replies running = kScriptRunning;
  return {
      {"ScriptRunning", Join({running, {{kLinkDone, DeviceConfigReply()}}}),
       Join({readAfterRunning, {kBusyDestroyed, "config dialog"}}), Outcome::Done, true},
      {"ScriptStopped", Join({kScriptStopped, {{kLinkDone, DeviceConfigReply()}}}),
       Join({{kBusyOpen},
             kEnsureStopped,
             {kBusyReading, kReadConfig, kBusyDestroyed},
             {"config dialog"}}),
       Outcome::Done, true},
      {"ModeStepFails", kModeStepFails,
       Join({{kBusyOpen}, kEnsureStopped, {kBusyDestroyed, Message(0x30, kCommandError)}}),
       Outcome::Failed, false},
      {"NoReply", Join({running, {{kLinkNoReply, ""}}}),
       Join({readAfterRunning,
             {kBusyDestroyed, Message(0x30, L"Mancata risposta al comando di lettura")}}),
       Outcome::Failed, false},
      {"ExchangeFailed", Join({running, {{kLinkFailed, DeviceConfigReply()}}}),
       Join({readAfterRunning, {kBusyDestroyed, Message(0x30, L"Errore nella lettura dati")}}),
       Outcome::Failed, false},
      {"BadReply", Join({running, {{kLinkBadReply, DeviceConfigReply()}}}),
       Join({readAfterRunning, {kBusyDestroyed, Message(0x30, L"Errore nella lettura dati")}}),
       Outcome::Failed, false},
      {"ResultFourCountsAsDone", Join({running, {{4, DeviceConfigReply()}}}),
       Join({readAfterRunning, {kBusyDestroyed, "config dialog"}}), Outcome::Done, true},
      // Without the "stato =" line the text has error 1; the configuration stays as it was.
      {"FaultyText",
       Join({running, {{kLinkDone, "codice POD =IT9\r\ncase =1\r\ncomando distacco =X\r\nOK"}}}),
       Join({readAfterRunning,
             {kBusyDestroyed, Message(0x30, L"Errore <1> nei dati di configurazione")}}),
       Outcome::Failed, false},
      {"EmptyReply", Join({running, {{kLinkDone, ""}}}),
       Join({readAfterRunning,
             {kBusyDestroyed, Message(0x30, L"Errore <1> nei dati di configurazione")}}),
       Outcome::Failed, false},
  };
}

class ReadConfig : public DeviceFixture, public ::testing::WithParamInterface<ReadConfigCase> {};

TEST_P(ReadConfig, ExchangeMessagesAndConfiguration) {
  const ReadConfigCase& c = GetParam();
  ConfigData data;
  SetDefaults(data);
  // Neither the defaults nor the device's reply hold this code, so the comparison below can tell
  // untouched data from data that was reset or replaced.
  data.PodCode = L"IN MEMORIA";
  const ConfigData before = data;
  ConfigText text;
  DirtyBuffer();
  Script(c.replies);

  EXPECT_EQ(OnReadConfig(session, data, text), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  // Compares the whole configuration, so a partial update fails too. FaultyText carries the POD
  // code IT9, yet data must still say IN MEMORIA afterwards.
  EXPECT_EQ(data, c.dataReplaced ? DeviceConfig() : before);
  EXPECT_FALSE(frontEnd.BusyShown());
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, ReadConfig, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

using ReadConfigTest = DeviceFixture;

TEST_F(ReadConfigTest, DialogEditsTheConfigurationReadAndTheTextHoldsTheReply) {
  ConfigData data;
  ConfigText text;
  Script(Join({kScriptRunning, {{kLinkDone, DeviceConfigReply()}}}));
  // The dialog gets the caller's configuration by reference, already filled from the reply, so an
  // edit made here is what the caller ends up with.
  frontEnd.onConfigDialog = [](ConfigData& shown) {
    EXPECT_EQ(shown, DeviceConfig());
    shown.PodCode = L"EDITED";
  };

  EXPECT_EQ(OnReadConfig(session, data, text), Outcome::Done);
  EXPECT_EQ(data.PodCode, L"EDITED");
  // The text stays the raw reply, closing OK included: it still names IT001E12345678 although data
  // now says EDITED. Code that needs the edited values must take them from data.
  EXPECT_EQ(text.Text(), DeviceConfigReply());
}

}  // namespace
}  // namespace tavio::test
