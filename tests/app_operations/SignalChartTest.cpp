// Test mode's chart of the signal and "Salva CSV ...", against a simulator
// whose signal changes at every "csq" command.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/QtText.h"
#include "app/SignalChart.h"
#include "app/Stato.h"
#include "operations/SpreadsheetCsv.h"
#include "operations/StatusCsv.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/app_operations/UiScript.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

// The simulator's walk of rssi values: every window of three is unique, so
// where a run starts in it shows.
const std::vector<int> kWalk = {20, 99, 5, 31, 12, 99, 99, 16, 0};

CStato* Dialog() {
  return ActiveDialog<CStato>();
}

const SignalChart* Chart() {
  return Dialog()->findChild<SignalChart*>(QStringLiteral("1040"));
}

void Click(int id) {
  ControlOf<QPushButton>(Dialog(), id)->click();
}

bool Counted(int passes) {
  const QString status = StaticText(Dialog(), 1030);
  return status.startsWith(QStringLiteral("Cont = ")) && status.mid(7).toInt() >= passes;
}

bool Idle() {
  return Dialog() != nullptr &&
         StaticText(Dialog(), 1030) == QStringLiteral("Selezionare azione ...") &&
         ControlOf<QPushButton>(Dialog(), 4)->isEnabled();
}

std::vector<int> Rssi(const std::vector<StatusReading>& readings, std::size_t from,
                      std::size_t to) {
  std::vector<int> values;
  for (std::size_t i = from; i < to; ++i) {
    values.push_back(readings[i].rssi.value_or(-1));
  }
  return values;
}

// True when `values` follow each other in the cyclic walk.
bool FollowsTheWalk(const std::vector<int>& values) {
  for (std::size_t offset = 0; offset < kWalk.size(); ++offset) {
    bool all = true;
    for (std::size_t i = 0; i < values.size() && all; ++i) {
      all = values[i] == kWalk[(offset + i) % kWalk.size()];
    }
    if (all) {
      return true;
    }
  }
  return false;
}

TEST(SignalChartTest, ChartHoldsTheReadingsInOrderWithGapsAndTheCsvMatches) {
  std::string walk;
  for (const int n : kWalk) {
    walk += (walk.empty() ? "" : ",") + std::to_string(n);
  }
  ToolUnderTest tool({"--csq", "18,3", "--csq-vary", "0", "--csq-values", walk});
  TempDir folder("tavio-csv");
  const std::filesystem::path csvFile = folder.Path() / "letture.csv";
  const auto startedAt = std::chrono::system_clock::now();

  std::vector<QString> signalShown;  // the signal field and the chart's latest, side by side
  std::vector<QString> latestCharted;
  std::size_t firstRunReadings = 0;
  bool saveDisabledWhileReading = false;
  bool saveEnabledWhenIdle = false;
  std::vector<StatusReading> charted;
  std::vector<SignalChart::Piece> pieces;
  std::vector<SignalChart::Change> changes;
  std::vector<StatusReading> sessionReadings;

  const auto noteLatest = [&] {
    signalShown.push_back(StaticText(Dialog(), 1028));
    const auto& points = Chart()->Points();
    const auto& dbm = points.back().reading.dbm;
    latestCharted.push_back(dbm ? QStringLiteral(" %1 dBm").arg(*dbm) : QStringLiteral(" N/A"));
  };

  UiScript operatorSteps;
  operatorSteps
      .Then(
          "the test-mode dialog", [] { return Dialog() != nullptr; }, [] { Click(4); })
      .Then(
          "two passes", [] { return Counted(2); },
          [&] {
            noteLatest();
            saveDisabledWhileReading = !ControlOf<QPushButton>(Dialog(), 1041)->isEnabled();
          })
      .Then(
          "five passes", [] { return Counted(5); },
          [&] {
            noteLatest();
            Click(3);
          })
      .Then("idle after the stop", Idle,
            [&] {
              firstRunReadings = Chart()->Points().size();
              Click(1024);  // the relay output changes between the two runs
            })
      .Then(
          "the relay switched on", [&] { return Idle() && tool.SimState("relay") == "1"; },
          [] { Click(4); })
      .Then(
          "four passes of the second run", [] { return Counted(4); },
          [&] {
            noteLatest();
            Click(3);
          })
      .Then("idle again", Idle,
            [&] {
              const SignalChart* chart = Chart();
              for (const SignalChart::Point& point : chart->Points()) {
                charted.push_back(point.reading);
              }
              pieces = chart->Pieces();
              changes = chart->Changes();
              sessionReadings.assign(Dialog()->Readings().begin(), Dialog()->Readings().end());
              saveEnabledWhenIdle = ControlOf<QPushButton>(Dialog(), 1041)->isEnabled();
              Click(1041);
            })
      .Then(
          "the save dialog", [] { return ActiveDialog<QFileDialog>() != nullptr; },
          [&] {
            auto* dialog = ActiveDialog<QFileDialog>();
            // Typed into the name field, which may have the focus by now:
            // selectFile would leave a focused field's text as it was.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->setText(QString::fromStdString(csvFile.string()));
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own "Salva" does
          })
      .Then(
          "saved", [&] { return Idle() && std::filesystem::exists(csvFile); }, [] { Click(2); });
  operatorSteps.Start();
  // The real dialog, shown; where it starts is noted first.
  QString csvDialogFolder;
  tool.OnFileDialog([&](QFileDialog& dialog) {
    csvDialogFolder = dialog.directory().absolutePath();
    return dialog.exec();
  });
  tool.Trigger(kCmdTestMode);
  ASSERT_TRUE(operatorSteps.Finished()) << operatorSteps.Failure();
  // The Documents folder, as the tool's other file dialogs, and the folder
  // picked there is where the next dialog of this run starts.
  EXPECT_EQ(QDir(csvDialogFolder), QDir(ToQString(tool.App().DocumentsFolder)));
  EXPECT_EQ(QDir(tool.App().FileDialogs().Folder()),
            QDir(QFileInfo(QString::fromStdString(csvFile.string())).absolutePath()));

  // The chart shows what the signal field showed.
  ASSERT_EQ(signalShown.size(), latestCharted.size());
  for (std::size_t i = 0; i < signalShown.size(); ++i) {
    EXPECT_TRUE(signalShown[i].startsWith(latestCharted[i])) << signalShown[i].toStdString();
  }

  // Every completed pass, in order: the first run from the walk's start, the
  // second one going on where the device's walk had got to.
  ASSERT_GE(firstRunReadings, 5u);
  ASSERT_GE(charted.size(), firstRunReadings + 4);
  EXPECT_EQ(charted, sessionReadings);
  const std::vector<int> firstRun = Rssi(charted, 0, firstRunReadings);
  EXPECT_TRUE(std::equal(firstRun.begin(), firstRun.end(), kWalk.begin()));
  EXPECT_TRUE(FollowsTheWalk(Rssi(charted, firstRunReadings, charted.size())));
  for (std::size_t i = 0; i < charted.size(); ++i) {
    const StatusReading& r = charted[i];
    EXPECT_EQ(r.ber, 3);
    EXPECT_EQ(r.dbm, r.rssi == 99 ? std::nullopt : std::optional<int>(2 * *r.rssi - 113)) << i;
    EXPECT_EQ(r.output, i < firstRunReadings ? L"ASSENTE" : L"PRESENTE");
    EXPECT_EQ(r.operatorName, L"Rete Demo");
    EXPECT_GE(r.time, startedAt);
    if (i > 0) {
      EXPECT_GT(r.time, charted[i - 1].time);
    }
  }

  // The line breaks at each reading without a level and between the runs.
  std::vector<SignalChart::Piece> expectedPieces;
  for (std::size_t i = 0; i < charted.size(); ++i) {
    if (!charted[i].dbm) {
      continue;
    }
    const bool joins = i > 0 && charted[i - 1].dbm && i != firstRunReadings;
    if (joins) {
      expectedPieces.back().last = i;
    } else {
      expectedPieces.push_back({i, i});
    }
  }
  ASSERT_EQ(pieces.size(), expectedPieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].first, expectedPieces[i].first);
    EXPECT_EQ(pieces[i].last, expectedPieces[i].last);
  }
  // The relay output's change is marked where the second run begins.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].index, firstRunReadings);
  EXPECT_FALSE(changes[0].input);

  EXPECT_TRUE(saveDisabledWhileReading);
  EXPECT_TRUE(saveEnabledWhenIdle);
  std::ifstream in(csvFile, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), FormatSpreadsheetCsv(charted));
  // One line spelled out: the columns of a reading without a level.
  const auto gap =
      std::find_if(charted.begin(), charted.end(), [](const StatusReading& r) { return !r.dbm; });
  ASSERT_NE(gap, charted.end());
  const std::string gapLine = FormatSpreadsheetCsvLine(*gap) + "\r\n";
  EXPECT_TRUE(gapLine.starts_with(IsoUtcTime(gap->time) + ";")) << gapLine;
  EXPECT_TRUE(gapLine.ends_with(";ALTO;ASSENTE;Rete Demo;99;3;\r\n")) << gapLine;
  EXPECT_NE(saved.str().find(gapLine), std::string::npos) << saved.str();
  // Nothing but the dialog's own queries went to the device.
  for (const std::string& command : tool.Commands()) {
    EXPECT_TRUE(command == "vivo\r" || command == "check\r" || command == "cops\r" ||
                command == "csq\r" || command == "distacco\r")
        << command;
  }
}

}  // namespace
}  // namespace tavio::test
