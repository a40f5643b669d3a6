// The command log (read and clear), factory defaults and device information.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>

#include "app/CommandIds.h"
#include "app/Info.h"
#include "app/LogCmd.h"
#include "operations/DeviceSession.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"

namespace tavio::test {
namespace {

// Reads the log through its menu command; the text the log dialog showed.
std::wstring ReadLogDialogText(ToolUnderTest& tool, QString* shown = nullptr) {
  std::wstring text = L"<no dialog>";
  UiScript operatorSteps;
  operatorSteps.Then(
      "the log dialog", [] { return ActiveDialog<CLogCmd>(); },
      [&] {
        auto* dialog = ActiveDialog<CLogCmd>();
        text = dialog->m_logText;
        if (shown != nullptr) {
          *shown = dialog->m_logEdit->toPlainText();
        }
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdReadLog);
  EXPECT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  return text;
}

TEST(CommandLogTest, ReadShowsTheDeviceLogAndClearEmptiesIt) {
  ToolUnderTest tool;
  const std::string deviceLog = tool.Sim().ReadStateFile("log.txt");
  ASSERT_FALSE(deviceLog.empty());

  QString shown;
  const std::wstring text = ReadLogDialogText(tool, &shown);
  // The reply's final "OK" line is not shown; the log lines are, each ended by CR LF.
  EXPECT_EQ(text, std::wstring(deviceLog.begin(), deviceLog.end()));
  EXPECT_EQ(shown, QString::fromStdString(deviceLog).replace(QStringLiteral("\r\n"), "\n"));
  EXPECT_TRUE(tool.Messages().empty());
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "log\r"}));

  tool.Trigger(kCmdClearLog);
  EXPECT_EQ(Seen(tool.Messages()),
            std::vector<SeenMessage>{Information(L"Azzeramento log eseguito con successo")});
  EXPECT_EQ(tool.Sim().ReadStateFile("log.txt"), "");
  EXPECT_EQ(tool.Commands().back(), "azzeralog\r");

  EXPECT_EQ(ReadLogDialogText(tool), L"");
}

TEST(FactoryDefaultsTest, NoSendsNothingAndYesRestoresTheFactoryConfiguration) {
  ToolUnderTest tool;
  const std::string factory = tool.Sim().ReadStateFile("config.txt");
  const std::string custom = "codice POD =IT001E99\r\nnumeri =333\r\n";
  std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << custom;
  const SeenMessage question =
      Question(L"Vuoi davvero ripristinare la configurazione di fabbrica?");

  tool.AnswerNext(kIdNo);
  tool.Trigger(kCmdFactoryDefaults);
  EXPECT_EQ(Seen(tool.Messages()), std::vector<SeenMessage>{question});
  EXPECT_TRUE(tool.Commands().empty());
  EXPECT_TRUE(tool.BusyBoxes().empty());
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), custom);

  tool.AnswerNext(kIdYes);
  tool.Trigger(kCmdFactoryDefaults);
  EXPECT_EQ(Seen(tool.Messages()),
            (std::vector<SeenMessage>{
                question, question,
                Information(L"Ripristino configurazione di fabbrica eseguita con successo")}));
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "azzeraconf\r"}));
  EXPECT_EQ(tool.Sim().ReadStateFile("config.txt"), factory);
}

TEST(DeviceInfoTest, ShowsTheFirmwareVersionAndTheSimNumber) {
  ToolUnderTest tool({"--firmware", "Tavio FW 2.05 prova", "--number", "+393471234567"});

  std::wstring firmware;
  std::wstring number;
  QString firmwareShown;
  QString numberShown;
  UiScript operatorSteps;
  operatorSteps.Then(
      "the information dialog", [] { return ActiveDialog<CInfo>(); },
      [&] {
        auto* dialog = ActiveDialog<CInfo>();
        firmware = dialog->m_firmware;
        number = dialog->m_simNumber;
        firmwareShown = StaticText(dialog, 1031);
        numberShown = StaticText(dialog, 1032);
        ControlOf<QPushButton>(dialog, 2)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdDeviceInfo);

  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // The whole reply, line ends and all; the control's one line shows its first.
  EXPECT_TRUE(firmware.starts_with(L"Tavio FW 2.05 prova\r\n"))
      << QString::fromStdWString(firmware).toStdString();
  EXPECT_TRUE(firmwareShown.startsWith(QStringLiteral("Tavio FW 2.05 prova\n")));
  EXPECT_EQ(number, L"+393471234567");
  EXPECT_EQ(numberShown, QStringLiteral("+393471234567"));
  EXPECT_EQ(tool.App().Session()->SimNumberText, L"\"+393471234567\"");
  EXPECT_TRUE(tool.Messages().empty());
  EXPECT_EQ(tool.Commands(), (std::vector<std::string>{"vivo\r", "firmware\r", "numero\r"}));
}

}  // namespace
}  // namespace tavio::test
