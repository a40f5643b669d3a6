// Reading the configuration into the configuration dialog, and sending it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "app/CommandIds.h"
#include "app/DatiGenerali.h"
#include "app/MainFrame.h"
#include "config/ConfigText.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

// Drives the tool against a simulated device whose config.txt is a plain file in its state folder,
// so a test can plant a configuration there or read back what was sent. The expected bytes come
// from the tool's own formatter, and are empty if formatting fails. After each command the tests
// compare the boxes shown, the commands the device received and the resulting configuration.
std::string ConfigBytes(const ConfigData& data) {
  ConfigText text;
  const auto length = FormatConfigText(data, text);
  return length ? std::string(text.Text()) : std::string();
}

// Callers holds two numbers in one string, split by a semicolon; the dialog shows them in separate
// fields, 1001 and 1002.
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
  // The inner block closes the stream, so the bytes are on disk before the tool reads them. Binary
  // mode keeps line ends as they are.
  std::filesystem::path configFile = tool.Sim().StateDir() / "config.txt";
  { std::ofstream(configFile, std::ios::binary) << ConfigBytes(device); }

  QString podShown;
  QString firstCaller;
  QString secondCaller;
  // The step waits until the dialog is active, then reads the fields before it edits one and
  // presses OK.
  UiScript operatorSteps;
  operatorSteps.Then(
      "the configuration dialog", [] { return ActiveDialog<CDatiGenerali>(); },
      [&] {
        auto* dialog = ActiveDialog<CDatiGenerali>();
        podShown = ControlOf<QLineEdit>(dialog, 1000)->text();
        firstCaller = ControlOf<QLineEdit>(dialog, 1001)->text();
        secondCaller = ControlOf<QLineEdit>(dialog, 1002)->text();
        ControlOf<QLineEdit>(dialog, 1011)->setText(QStringLiteral("STACCA ORA"));
        ControlOf<QPushButton>(dialog, 1)->click();
      });
  // Started before the command, since the modal dialog holds Trigger() until the script closes it.
  operatorSteps.Start();
  tool.Trigger(kCmdReadConfiguration);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  EXPECT_EQ(podShown, QStringLiteral("IT001E12345678"));
  EXPECT_EQ(firstCaller, QStringLiteral("3331112222"));
  EXPECT_EQ(secondCaller, QStringLiteral("3334445555"));
  // Just one field was edited, so all others must come through the dialog unchanged.
  ConfigData expected = device;
  expected.DisconnectCommand = L"STACCA ORA";
  EXPECT_EQ(tool.App().Document().Data, expected);
  EXPECT_TRUE(tool.Messages().empty());
  EXPECT_EQ(tool.App().MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "config\r"}));
  ASSERT_FALSE(tool.BusyBoxes().empty());
  EXPECT_EQ(tool.BusyBoxes().front().text, L"Comunicazione in corso ...\nAttendere");
  EXPECT_EQ(tool.BusyBoxes().front().owner, tool.App().MainWindow());

  // And back into the device: it stores exactly the configuration text.
  tool.Trigger(kCmdSendConfiguration);
  EXPECT_EQ(Seen(tool.Messages()).back(),
            Information(L"Invio configurazione eseguito con successo"));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), ConfigBytes(expected));
  EXPECT_EQ(tool.SimState("mode"), "script");
}

TEST(ConfigurationTest, SendToADeviceInAtModeWritesTheFileAndStartsTheScript) {
  ToolUnderTest tool({"--at-mode"});
  // Taken before sending, as the write command below must announce exactly this number of bytes.
  const std::string defaults = ConfigBytes(tool.App().Document().Data);

  tool.Trigger(kCmdSendConfiguration);

  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Invio configurazione eseguito con successo")});
  // After "vivo" the tool turns to AT commands: it writes the file with its name and size, then
  // starts the script. The order matters, as the script mode checked below follows from the last
  // command.
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "AT\r",
                                                       "AT#wscript=\"config.txt\"," +
                                                           std::to_string(defaults.size()) + "\r",
                                                       "AT#execscr\r"}));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), defaults);
  EXPECT_EQ(tool.SimState("mode"), "script");
}

}  // namespace
}  // namespace tavio::test
