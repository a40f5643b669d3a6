// The communication trace window: live, told apart, saved.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <fstream>
#include <sstream>

#include "app/CommandIds.h"
#include "app/DatiGenerali.h"
#include "app/FileDialogs.h"
#include "app/Traccia.h"
#include "config/ConfigText.h"
#include "link/LinkTrace.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"
#include "tests/support/FakeFrontEnd.h"
#include "tests/support/Timeline.h"

namespace tavio::test {
namespace {

// Matches the whole label at any depth under the window and gives the first hit. The callers click
// the result without checking it, so a changed label ends the test run with a null pointer instead
// of a failed expectation.
QPushButton* Button(const QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->text() == text) {
      return button;
    }
  }
  return nullptr;
}

// The colour a line of the view is written in.
QColor ColourOfLine(const QPlainTextEdit* view, const QString& start) {
  // A trace line opens with a time field of ten characters and a space, so the direction starts at
  // index 11: in "     1.000 RX abc" that is the R. Only the first matching line is looked at.
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    if (block.text().mid(11).startsWith(start)) {
      // The format of the line's first fragment stands for the whole line.
      return block.begin().fragment().charFormat().foreground().color();
    }
  }
  // An invalid colour tells the caller that no line matched, which is why the test checks isValid
  // before comparing colours.
  return QColor();
}

TEST(TraceWindowTest, ShowsAnOperationsExchangeAsItHappensAndSavesIt) {
  ToolUnderTest tool;
  ConfigData device;
  SetDefaults(device);
  device.PodCode = L"IT001E12345678";
  ConfigText text;
  FormatConfigText(device, text);
  const std::string config(text.Text());
  { std::ofstream(tool.Sim().StateDir() / "config.txt", std::ios::binary) << config; }

  tool.Trigger(kCmdViewTrace);
  CTraccia* window = tool.App().TraceWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Traccia comunicazione"));
  EXPECT_TRUE(window->View()->font().fixedPitch());

  // While the configuration dialog of the read stands open, the exchange is
  // already in the window.
  std::string seenDuringRead;
  // The lines reach the window through a call queued from the worker, which
  // the event loop may take a moment after the dialog opened (so under Wine).
  const auto readShown = [window] {
    const std::string text = window->Text();
    const std::size_t config = text.find(" TX config\\r\n");
    return config != std::string::npos && text.find(" RESULT ", config) != std::string::npos;
  };
  UiScript operatorSteps;
  operatorSteps.Then(
      "the configuration dialog, the read's exchange in the trace",
      [&] { return ActiveDialog<CDatiGenerali>() != nullptr && readShown(); },
      [&] {
        seenDuringRead = window->Text();
        ControlOf<QPushButton>(ActiveDialog<CDatiGenerali>(), 2)->click();
      });
  operatorSteps.Start();
  tool.Trigger(kCmdReadConfiguration);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();

  const std::string configRx = EscapeTraceBytes({config.data(), config.size()});
  EXPECT_NE(seenDuringRead.find(" TX vivo\\r\n"), std::string::npos) << seenDuringRead;
  EXPECT_NE(seenDuringRead.find(" TX config\\r\n"), std::string::npos) << seenDuringRead;
  EXPECT_NE(seenDuringRead.find(" RESULT 0\n"), std::string::npos) << seenDuringRead;
  // The reply may come in several chunks; together they are the file and "OK".
  std::string received;
  std::istringstream lines(seenDuringRead);
  bool afterConfig = false;
  for (std::string line; std::getline(lines, line);) {
    afterConfig = afterConfig || line.ends_with(" TX config\\r");
    if (afterConfig && line.substr(11, 3) == "RX ") {
      received += line.substr(14);
    }
  }
  EXPECT_EQ(received, configRx + "OK\\r\\n");

  // Sent and received at a glance.
  const QColor sent = ColourOfLine(window->View(), QStringLiteral("TX"));
  const QColor got = ColourOfLine(window->View(), QStringLiteral("RX"));
  EXPECT_TRUE(sent.isValid() && got.isValid());
  EXPECT_NE(sent, got);

  // "Salva ..." writes the lines as shown.
  const std::filesystem::path saved = tool.ProgramFolder() / "traccia-salvata.txt";
  tool.OnFileDialog([&](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(saved.string()));
    return static_cast<int>(QDialog::Accepted);
  });
  Button(window, QStringLiteral("Salva ..."))->click();
  std::ifstream in(saved, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), window->Text());
  EXPECT_NE(bytes.str().find(" TX config\\r\n"), std::string::npos);
  EXPECT_TRUE(tool.Messages().empty());

  Button(window, QStringLiteral("Pulisci"))->click();
  EXPECT_EQ(window->Text(), "");
  EXPECT_TRUE(window->View()->toPlainText().isEmpty());
}

TEST(TraceWindowTest, KeepsTheLastTwoMegabytesOfWholeLines) {
  Timeline timeline;
  FakeFrontEnd frontEnd(timeline);
  FileDialogFolder noDialogs([](QFileDialog&) { return static_cast<int>(QDialog::Rejected); });
  CTraccia window(frontEnd, L"Tavio", noDialogs);
  // Lines of 100 bytes with their line end, in two batches of 1.5 MB each.
  auto line = [](int number) {
    // Padding to 99 characters leaves one byte for the line end. Number 0 gives 15 characters of
    // text and 84 of filling.
    std::string text = "     1.000 RX " + std::to_string(number);
    return text + std::string(99 - text.size(), 'x');
  };
  const int perBatch = 15000;
  for (int batch = 0; batch < 2; ++batch) {
    for (int i = 0; i < perBatch; ++i) {
      window.TraceLine(line(batch * perBatch + i));
    }
    // Lets queued work of the window run between the batches and before the view is examined.
    QCoreApplication::processEvents();
  }

  const std::string text = window.Text();
  // The division drops a partial line. With a limit of 2,000,000 bytes, 20,000 lines would stay
  // and the oldest would be number 10,000.
  const std::size_t kept = CTraccia::kMaxBytes / 100;
  EXPECT_EQ(text.size(), kept * 100);
  EXPECT_TRUE(text.starts_with(line(2 * perBatch - static_cast<int>(kept)) + "\n"));
  EXPECT_TRUE(text.ends_with(line(2 * perBatch - 1) + "\n"));
  // One block per kept line: the final line end must not leave an empty block in the view.
  EXPECT_EQ(window.View()->document()->blockCount(), static_cast<int>(kept));
}

}  // namespace
}  // namespace tavio::test
