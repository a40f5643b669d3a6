// Reading the configuration into the configuration dialog, and sending it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <optional>

#include "app/CommandIds.h"
#include "app/DatiGenerali.h"
#include "app/MainFrame.h"
#include "base/CodePage.h"
#include "config/ConfigText.h"
#include "config/ToolSettings.h"
#include "registry/OpenRegistry.h"
#include "registry/RegistryPlace.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

// Uses the tool's own formatter, so the tests compare whole configuration texts without spelling
// them out. A configuration that cannot be formatted gives an empty string and no failure here; a
// test notices it only through its later comparisons.
std::string ConfigBytes(const ConfigData& data) {
  ConfigText text;
  const auto length = FormatConfigText(data, text);
  return length ? std::string(text.Text()) : std::string();
}

// Sets three fields over the defaults. Callers joins two numbers with a semicolon, and the dialog
// is expected to split them: "3331112222" into control 1001 and "3334445555" into control 1002.
ConfigData DeviceConfiguration() {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E12345678";
  data.Callers = L"3331112222;3334445555";
  data.DisconnectCommand = L"STACCA $POD";
  return data;
}

TEST(ConfigurationTest, ReadOpensTheDialogOnTheDeviceConfigurationAndOkKeepsTheEdits) {
  ToolUnderTest tool;
  const ConfigData device = DeviceConfiguration();
  // The stream that fills this file is a temporary, closed at the end of its statement, so the
  // whole text is on disk before the read command is triggered. Binary mode keeps the line ends
  // exactly as formatted.
  std::filesystem::path configFile = tool.Sim().StateDir() / "config.txt";
  { std::ofstream(configFile, std::ios::binary) << ConfigBytes(device); }

  QString podShown;
  QString firstCaller;
  QString secondCaller;
  UiScript operatorSteps;
  // The step runs while Trigger is still busy with the read, because the dialog opens inside that
  // call. The script therefore has to be started before the command, and it can be checked for
  // completion as soon as Trigger returns.
  operatorSteps.Then(
      "the configuration dialog", [] { return ActiveDialog<CDatiGenerali>(); },
      [&] {
        auto* dialog = ActiveDialog<CDatiGenerali>();
        // The texts are copied out before button 1 is clicked, since the expectations run after
        // the dialog has been answered. Only control 1011, the disconnect command, is edited.
        podShown = ControlOf<QLineEdit>(dialog, 1000)->text();
        firstCaller = ControlOf<QLineEdit>(dialog, 1001)->text();
        secondCaller = ControlOf<QLineEdit>(dialog, 1002)->text();
        ControlOf<QLineEdit>(dialog, 1011)->setText(QStringLiteral("STACCA ORA"));
        ControlOf<QPushButton>(dialog, 1)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdReadConfiguration);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(podShown, QStringLiteral("IT001E12345678"));
  EXPECT_EQ(firstCaller, QStringLiteral("3331112222"));
  EXPECT_EQ(secondCaller, QStringLiteral("3334445555"));
  // Starts from the device's configuration and changes the one edited field, so comparing the
  // whole structure also shows that the read and the OK left every other field alone.
  ConfigData expected = device;
  expected.DisconnectCommand = L"STACCA ORA";
  EXPECT_EQ(tool.App().Document().Data, expected);
  EXPECT_TRUE(tool.Messages().empty());
  EXPECT_EQ(tool.App().MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
  // The list is compared whole: a read of a device whose script runs takes these two commands and
  // no others.
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "config\r"}));
  // Stops the test here if no busy box was recorded, because front() on an empty vector is
  // undefined.
  ASSERT_FALSE(tool.BusyBoxes().empty());
  EXPECT_EQ(tool.BusyBoxes().front().text, L"Comunicazione in corso ...\nAttendere");
  EXPECT_EQ(tool.BusyBoxes().front().owner, tool.App().MainWindow());

  // And back into the device: it stores exactly the configuration text.
  tool.Trigger(kCmdSendConfiguration);
  EXPECT_EQ(Seen(tool.Messages()).back(),
            Information(L"Invio configurazione eseguito con successo"));
  // The edited command must have reached the device, so the file is compared with the expected
  // text and not with the one it held at the start.
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(expected));
  EXPECT_EQ(tool.SimState("mode"), "script");
}

// The operations go to this computer's registry as to the journal: the
// send, with the whole configuration it wrote, is in the POD's history.
TEST(ConfigurationTest, TheSendIsInTheRegistrysHistoryOfItsPod) {
  ToolUnderTest tool;
  const ConfigData device = DeviceConfiguration();
  { std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << ConfigBytes(device); }
  UiScript operatorSteps;
  // Button 1 is clicked without any edit, so the configuration sent afterwards equals the one
  // read, and the history can be compared with the device's text.
  operatorSteps.Then(
      "the configuration dialog", [] { return ActiveDialog<CDatiGenerali>(); },
      [] { ControlOf<QPushButton>(ActiveDialog<CDatiGenerali>(), 1)->click(); });
  operatorSteps.Start();
  // The read has to come before the send: it puts the POD code into the document, and the history
  // below is looked up under that code.
  tool.Trigger(kCmdReadConfiguration);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  tool.Trigger(kCmdSendConfiguration);
  ASSERT_EQ(Seen(tool.Messages()).back(),
            Information(L"Invio configurazione eseguito con successo"));

  // The test opens the registry itself and does not ask the tool for it, so it sees what was
  // really recorded there.
  const std::unique_ptr<Registry> registry = OpenRegistry(ParseRegistryLocation(L""));
  ASSERT_NE(registry, nullptr);
  const std::vector<HistoryEvent> history = registry->History(L"IT001E12345678");
  const auto sent = std::find_if(history.begin(), history.end(), [](const HistoryEvent& event) {
    return event.kind == HistoryKind::ConfigurationSent;
  });
  // Has to be an assertion that ends the test, because sent is dereferenced next and may be the
  // end iterator.
  ASSERT_NE(sent, history.end()) << history.size() << " events";
  EXPECT_EQ(WideToUtf8(sent->text), ConfigBytes(device));
  // A lower bound, not an exact count: the read and the send each give an Operation event, and
  // further ones do not fail the test. The ConfigurationSent event is of another kind and is not
  // counted.
  EXPECT_GE(
      std::count_if(history.begin(), history.end(),
                    [](const HistoryEvent& event) { return event.kind == HistoryKind::Operation; }),
      2)
      << "the read and the send";
}

#ifndef _WIN32
// With the registry off nothing is opened or recorded. (Under Windows every
// case runs in one process, whose registry the other cases hold open.)
TEST(ConfigurationTest, WithTheRegistryOffNoRegistryIsMade) {
  // Written before the tool is constructed, so that the tool already starts with the registry off.
  ASSERT_TRUE(WriteRegistrySetting(L"no"));
  // A registry file left by an earlier case would make the final check fail although this tool
  // created nothing.
  if (const std::optional<std::filesystem::path> earlier = DefaultRegistryPath()) {
    std::filesystem::remove(*earlier);  // one a case before this made, in the same process
  }
  ToolUnderTest tool;
  tool.Trigger(kCmdSendConfiguration);
  EXPECT_EQ(Seen(tool.Messages()).back(),
            Information(L"Invio configurazione eseguito con successo"));
  const std::optional<std::filesystem::path> place = DefaultRegistryPath();
  // The path is optional and is dereferenced on the next line, so an absent one must end the test
  // here.
  ASSERT_TRUE(place);
  EXPECT_FALSE(std::filesystem::exists(*place));
  // Replaces the "no" written at the start, which would otherwise stay in force for later cases in
  // the same process.
  ASSERT_TRUE(WriteRegistrySetting(L""));
}
#endif

TEST(ConfigurationTest, SendToADeviceInAtModeWritesTheFileAndStartsTheScript) {
  ToolUnderTest tool({"--at-mode"});
  // Taken before the send from the tool's own document, which no step of this test changes, so it
  // is the text that must arrive.
  const std::string defaults = ConfigBytes(tool.App().Document().Data);

  tool.Trigger(kCmdSendConfiguration);

  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Invio configurazione eseguito con successo")});
  // In AT mode there is no "watchdog" or "stop": after "vivo" a plain "AT" follows and then the
  // file. The number after the file name is the length of the text in bytes, so a text of 700
  // bytes gives AT#wscript="config.txt",700.
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "AT\r",
                                                       "AT#wscript=\"config.txt\"," +
                                                           std::to_string(defaults.size()) + "\r",
                                                       "AT#execscr\r"}));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), defaults);
  EXPECT_EQ(tool.SimState("mode"), "script");
}

// What the send always sent to a unit whose script runs.
std::vector<std::string> SendSequence(const std::string& text, std::vector<std::string> queries) {
  // The running script is stopped before anything is asked or written. With no queries the
  // sequence has five commands; with the two identity queries it has seven, the queries standing
  // between "stop" and the file.
  std::vector<std::string> commands{"vivo\r", "watchdog\r", "stop\r"};
  commands.insert(commands.end(), queries.begin(), queries.end());
  commands.push_back("AT#wscript=\"config.txt\"," + std::to_string(text.size()) + "\r");
  commands.push_back("AT#execscr\r");
  return commands;
}

// "Identifica il modulo (IMEI) all'invio" is off until turned on, and kept:
// off, the unit sees the send it always saw; on, the module is asked in AT
// mode before the file and the status bar tells what it said.
TEST(ConfigurationTest, IdentifyingTheModuleIsARememberedChoiceOfTheSend) {
  ToolUnderTest tool({"--number", "+393470000001"});
  // The document stays unchanged through both sends, so the one text serves for both expected
  // sequences.
  const std::string defaults = ConfigBytes(tool.App().Document().Data);
  CMainFrame* frame = tool.App().MainWindow();
  QAction* item = frame->Action(kCmdIdentifyModuleOnSend);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());

  tool.Trigger(kCmdSendConfiguration);
  EXPECT_EQ(tool.Commands(), SendSequence(defaults, {}));
  // The pane may not exist yet or may exist hidden; either way the operator sees no identity.
  EXPECT_TRUE(frame->ModuleIdentityPane() == nullptr || frame->ModuleIdentityPane()->isHidden());

  tool.Trigger(kCmdIdentifyModuleOnSend);
  EXPECT_TRUE(item->isChecked());
  // The choice is stored as soon as the item is toggled, without waiting for the program's end.
  EXPECT_TRUE(ReadIdentifyModuleOnSendSetting());
  tool.Trigger(kCmdSendConfiguration);
  const std::vector<std::string> commands = tool.Commands();
  // Guards the iterator arithmetic below: begin() + 5 is valid only if at least five commands were
  // recorded.
  ASSERT_GE(commands.size(), 5u);
  // Commands() keeps growing over the tool's life. The first send left five entries, so the second
  // begins at index 5 and must consist of the seven commands with both queries.
  EXPECT_EQ(std::vector<std::string>(commands.begin() + 5, commands.end()),
            SendSequence(defaults, {"AT+CGSN\r", "AT+CIMI\r"}));
  EXPECT_EQ(Seen(tool.Messages()).back(),
            Information(L"Invio configurazione eseguito con successo"));
  ASSERT_NE(frame->ModuleIdentityPane(), nullptr);
  EXPECT_FALSE(frame->ModuleIdentityPane()->isHidden());
  // The expected IMSI ends in 3470000001, which is the number given to the simulator without its
  // +39.
  EXPECT_EQ(frame->ModuleIdentityPane()->text(),
            QStringLiteral("IMEI: 353934700000014 IMSI: 222013470000001"));

  // Turning the choice off again must change both the menu item and the stored setting.
  tool.Trigger(kCmdIdentifyModuleOnSend);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(ReadIdentifyModuleOnSendSetting());
}

// Stored on, the item starts checked; a module that will not say is told as
// not read, and the send goes on.
TEST(ConfigurationTest, TheStoredChoiceIsTakenAtStartUp) {
  // The two --error options name the very queries that the send makes when identification is on.
  ToolUnderTest tool({"--at-mode", "--error", "AT+CGSN", "--error", "AT+CIMI"}, false, std::nullopt,
                     true);
  // Checked before any command is triggered, so the tick can only come from start-up.
  EXPECT_TRUE(tool.App().MainWindow()->Action(kCmdIdentifyModuleOnSend)->isChecked());

  tool.Trigger(kCmdSendConfiguration);
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Invio configurazione eseguito con successo")});
  const QLabel* pane = tool.App().MainWindow()->ModuleIdentityPane();
  ASSERT_NE(pane, nullptr);
  // One text stands for the whole identity here: when the IMEI cannot be read, no IMSI part is
  // shown.
  EXPECT_EQ(pane->text(), QStringLiteral("IMEI non letto"));
  // The script running at the end shows that the failed queries did not stop the send.
  EXPECT_EQ(tool.SimState("mode"), "script");
}

}  // namespace
}  // namespace tavio::test
