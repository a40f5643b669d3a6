// The station window's table on its own: the queue's rows and columns, each
// row's text and colour by how it stands, the signal of the unit that ended
// it, and which rows the view is told of when the statuses change.

#include <QBrush>
#include <QSignalSpy>
#include <QtTest>
#include <optional>
#include <set>
#include <string>

#include "app/StationRowsModel.h"
#include "tests/support/UnitsRow.h"

using namespace tavio;
using namespace Qt::StringLiterals;

namespace {

using tavio::test::UnitsRow;

// Spreadsheet rows 2..4, the last one tied to a SIM.
std::vector<UnitsFileRow> ThreeRows() {
  return {UnitsRow(2, L"IT001E0001"), UnitsRow(3, L"IT001E0002"),
          UnitsRow(4, L"IT001E0003", L"+393330000004")};
}

UnitRecord Ended(int row, std::optional<double> csqMean) {
  UnitRecord record;
  record.row = row;
  if (csqMean) {
    record.signal = SignalFigures{};
    record.signal->csqMean = csqMean;
  }
  return record;
}

QString Cell(const StationRowsModel& model, int row, int column) {
  return model.index(row, column).data().toString();
}

// The colour of the row's background; none when it has none.
std::optional<QColor> Colour(const StationRowsModel& model, int row, int column) {
  const QVariant background = model.index(row, column).data(Qt::BackgroundRole);
  if (!background.isValid()) {
    return std::nullopt;
  }
  return qvariant_cast<QBrush>(background).color();
}

// How the first row is brought to the state a case shows.
enum class FirstRow { Waiting, Running, Done, Failed, AlreadyInTheReport };

// What the first row then shows.
struct ShownRow {
  QString state;
  QString port;
  QString sim;
  QString verdict;
  std::optional<QColor> colour;  // none: the table's own background
};

}  // namespace

Q_DECLARE_METATYPE(FirstRow)
Q_DECLARE_METATYPE(ShownRow)

class StationRowsModelTest : public QObject {
  Q_OBJECT

 private slots:
  void showsEveryRowOfTheQueueInItsColumns() {
    UnitQueue queue(ThreeRows());
    StationRowsModel model;
    QCOMPARE(model.rowCount(), 0);
    model.ShowQueue(&queue);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 7);
    const QStringList titles = {"Riga",  "Codice POD", "Numero SIM", "Stato",
                                "Porta", "Segnale",    "Esito"};
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles[column]);
    }
    const QStringList lastRow = {"4", "IT001E0003", "+393330000004", "In attesa", "", "", ""};
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(Cell(model, 2, column), lastRow[column]);
      QCOMPARE(model.index(2, column).data(Qt::ToolTipRole).toString(), lastRow[column]);
    }
    QVERIFY(!model.index(3, 0).isValid());

    model.ShowQueue(nullptr);
    QCOMPARE(model.rowCount(), 0);
  }

  void coloursEachRowByHowItStands_data() {
    QTest::addColumn<FirstRow>("firstRow");
    QTest::addColumn<ShownRow>("shown");
    const QColor green(198, 239, 206);
    const QColor yellow(255, 235, 156);
    const QColor red(255, 199, 206);
    QTest::newRow("waiting") << FirstRow::Waiting << ShownRow{u"In attesa"_s, {}, {}, {}, {}};
    QTest::newRow("running") << FirstRow::Running
                             << ShownRow{u"In corso"_s, u"COM3"_s, u"+391"_s, {}, yellow};
    QTest::newRow("done") << FirstRow::Done
                          << ShownRow{u"OK"_s, u"COM3"_s, u"+391"_s, u"OK"_s, green};
    QTest::newRow("failed, waiting again")
        << FirstRow::Failed
        << ShownRow{u"Da ripetere"_s, u"COM3"_s, u"+391"_s, u"Rilettura: numeri diversi"_s, red};
    QTest::newRow("OK in the report already")
        << FirstRow::AlreadyInTheReport << ShownRow{u"Già programmata"_s, {}, {}, u"OK"_s, green};
  }

  void coloursEachRowByHowItStands() {
    QFETCH(FirstRow, firstRow);
    QFETCH(ShownRow, shown);
    UnitQueue queue(ThreeRows(), firstRow == FirstRow::AlreadyInTheReport
                                     ? std::set<std::wstring>{L"IT001E0001"}
                                     : std::set<std::wstring>{});
    if (firstRow == FirstRow::Running || firstRow == FirstRow::Done ||
        firstRow == FirstRow::Failed) {
      const UnitQueue::Claim claim = queue.Take(L"+391", L"COM3");
      QCOMPARE(claim.index, std::optional<std::size_t>(0));
      if (firstRow == FirstRow::Done) {
        queue.Finish(0, true, L"OK", L"+391");
      } else if (firstRow == FirstRow::Failed) {
        queue.Finish(0, false, L"Rilettura: numeri diversi", L"+391");
      }
    }
    StationRowsModel model;
    model.ShowQueue(&queue);
    QCOMPARE(Cell(model, 0, StationRowsModel::kColState), shown.state);
    QCOMPARE(Cell(model, 0, StationRowsModel::kColPort), shown.port);
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSim), shown.sim);
    QCOMPARE(Cell(model, 0, StationRowsModel::kColVerdict), shown.verdict);
    // The whole row, each cell; the rows after stay as they were.
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(Colour(model, 0, column), shown.colour);
      QCOMPARE(Colour(model, 1, column), std::optional<QColor>());
    }
  }

  void tellsTheViewOnlyOfTheRowsThatChanged() {
    UnitQueue queue(ThreeRows());
    StationRowsModel model;
    model.ShowQueue(&queue);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto toldRows = [&changed] {
      std::set<int> rows;
      for (const QList<QVariant>& told : changed) {
        const auto first = told[0].value<QModelIndex>();
        const auto last = told[1].value<QModelIndex>();
        for (int row = first.row(); row <= last.row(); ++row) {
          rows.insert(row);
        }
        // Each told row is told whole: its state, its colour and its cells.
        if (first.column() != 0 || last.column() != StationRowsModel::kColumns - 1) {
          rows.insert(-1);
        }
      }
      changed.clear();
      return rows;
    };

    model.Refresh();
    QCOMPARE(toldRows(), std::set<int>());

    const UnitQueue::Claim claim = queue.Take(L"+393330000004", L"COM3");
    QCOMPARE(claim.index, std::optional<std::size_t>(2));
    QCOMPARE(Cell(model, 2, StationRowsModel::kColState), QStringLiteral("In attesa"));
    model.Refresh();
    QCOMPARE(toldRows(), std::set<int>{2});
    QCOMPARE(Cell(model, 2, StationRowsModel::kColState), QStringLiteral("In corso"));

    queue.Finish(2, true, L"OK", L"+393330000004");
    model.UnitEnded(Ended(4, 18.5));
    model.Refresh();
    QCOMPARE(toldRows(), std::set<int>{2});
    QCOMPARE(Cell(model, 2, StationRowsModel::kColSignal), QStringLiteral("CSQ 18,5"));
  }

  void showsTheSignalOfTheLastUnitButNotWhileItsRowRunsAgain() {
    UnitQueue queue(ThreeRows());
    StationRowsModel model;
    model.ShowQueue(&queue);
    QCOMPARE(queue.Take(L"", L"COM1").index, std::optional<std::size_t>(0));
    queue.Finish(0, false, L"Misura segnale: CSQ medio 4,0", L"+391");
    model.UnitEnded(Ended(2, 4.0));
    model.Refresh();
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QStringLiteral("CSQ 4,0"));
    QCOMPARE(Cell(model, 1, StationRowsModel::kColSignal), QString());

    // Another unit takes the row: the failed one's signal is not its own.
    QCOMPARE(queue.Take(L"", L"COM1").index, std::optional<std::size_t>(0));
    model.Refresh();
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QString());

    // A unit that measured nothing shows no signal.
    queue.Finish(0, true, L"OK", L"+392");
    model.UnitEnded(Ended(2, std::nullopt));
    model.Refresh();
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QString());

    // A new units file starts without the signals of the one before.
    model.UnitEnded(Ended(3, 20.0));
    model.ShowQueue(&queue);
    QCOMPARE(Cell(model, 1, StationRowsModel::kColSignal), QString());
  }
};

QTEST_MAIN(StationRowsModelTest)
#include "StationRowsModelTest.moc"
