// The station window's table on its own: the queue's rows and columns, each
// row's text and colour by how it stands, the signal of the unit that ended
// it, and which rows the view is told of when the statuses change.

#include <QBrush>
#include <QSignalSpy>
#include <QtTest>
#include <optional>
#include <set>
#include <string>

#include "app/QtText.h"
#include "app/StationRowsModel.h"
#include "tests/support/UnitsRow.h"

using namespace tavio;
using namespace Qt::StringLiterals;

namespace {

using tavio::test::UnitsRow;

// Spreadsheet rows 2..4, the last one tied to a SIM.
std::vector<UnitsFileRow> ThreeRows() {
  // A row's place in the queue is its spreadsheet number less 2: index 0 is row 2. Take, Finish
  // and the model count from 0, while a UnitRecord carries the spreadsheet number.
  return {UnitsRow(2, L"IT001E0001"), UnitsRow(3, L"IT001E0002"),
          UnitsRow(4, L"IT001E0003", L"+393330000004")};
}

// Without a mean the record has no signal figures at all, which is how a unit that measured
// nothing looks.
UnitRecord Ended(int row, std::optional<double> csqMean) {
  UnitRecord record;
  record.row = row;
  if (csqMean) {
    record.signal = SignalFigures{};
    record.signal->csqMean = csqMean;
  }
  return record;
}

// A record with the POD, SIM and port too, which the model needs to give a row back its unit when
// the file is loaded again.
UnitRecord EndedOn(int row, const std::wstring& pod, const std::wstring& sim,
                   const std::wstring& port, bool ok, double csqMean) {
  UnitRecord record = Ended(row, csqMean);
  record.podCode = pod;
  record.simNumber = sim;
  record.port = port;
  record.ok = ok;
  record.verdict = ok ? L"OK" : L"Misura segnale: CSQ medio 4,0";
  return record;
}

// Also gives an empty text for an index outside the model, so an expected empty cell does not by
// itself prove that the row exists.
QString Cell(const StationRowsModel& model, int row, int column) {
  return model.index(row, column).data().toString();
}

// The colour of the row's background; none when it has none.
std::optional<QColor> Colour(const StationRowsModel& model, int row, int column) {
  const QVariant background = model.index(row, column).data(Qt::BackgroundRole);
  // An invalid variant is the model's way of leaving the background to the table; it is kept apart
  // from a real colour.
  if (!background.isValid()) {
    return std::nullopt;
  }
  return qvariant_cast<QBrush>(background).color();
}

// How the first row is brought to the state a case shows.
enum class FirstRow { Waiting, Running, Done, Failed, AlreadyInTheReport };

// What the first row then shows.
struct ShownRow {
  // The texts left as {} are null strings, which compare equal to the empty ones a cell gives.
  QString state;
  QString port;
  QString sim;
  QString verdict;
  std::optional<QColor> colour;  // none: the table's own background
};

}  // namespace

// Qt Test keeps the columns of its data tables in QVariants, so each type used there has to be
// declared as a metatype.
Q_DECLARE_METATYPE(FirstRow)
Q_DECLARE_METATYPE(ShownRow)
Q_DECLARE_METATYPE(RowsTally)
Q_DECLARE_METATYPE(std::optional<double>)

namespace tavio {
// A tally that differs prints its three counts.
char* toString(const RowsTally& tally) {
  // Qt Test finds this function through the argument's namespace, so it has to stay in tavio. The
  // returned text is allocated by QTest::toString, and Qt Test frees it.
  return QTest::toString(QStringLiteral("{%1 done, %2 failed, %3 left}")
                             .arg(tally.done)
                             .arg(tally.failed)
                             .arg(tally.left));
}
}  // namespace tavio

// The cases drive a UnitQueue by hand, as stations would: Take claims a row and Finish ends it.
// The model shows the statuses as they were at the last ShowQueue or Refresh, and gets the signal
// figures separately through UnitEnded. The last cases check the free functions that word counts,
// tallies and pace.
class StationRowsModelTest : public QObject {
  Q_OBJECT

 private slots:
  void showsEveryRowOfTheQueueInItsColumns() {
    UnitQueue queue(ThreeRows());
    StationRowsModel model;
    QCOMPARE(model.rowCount(), 0);
    model.ShowQueue(&queue);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 8);
    const QStringList titles = {"Riga",  "Codice POD", "Numero SIM", "Stato",
                                "Porta", "Segnale",    "Esito",      "Note"};
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles[column]);
    }
    // The SIM is there before any unit has taken the row, because the units file ties it to the
    // row. Port, signal and verdict stay empty until a unit brings them.
    const QStringList lastRow = {"4", "IT001E0003", "+393330000004", "In attesa", "", "", "", ""};
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(Cell(model, 2, column), lastRow[column]);
      QCOMPARE(model.index(2, column).data(Qt::ToolTipRole).toString(), lastRow[column]);
    }
    // The queue has rows 0 to 2, so index 3 is the first one outside it.
    QVERIFY(!model.index(3, 0).isValid());

    // A null queue is allowed and empties the table.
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
    // The SIM shown is the one given to Take, as the file names none for this row.
    QTest::newRow("running") << FirstRow::Running
                             << ShownRow{u"In corso"_s, u"COM3"_s, u"+391"_s, {}, yellow};
    QTest::newRow("done") << FirstRow::Done
                          << ShownRow{u"OK"_s, u"COM3"_s, u"+391"_s, u"OK"_s, green};
    // The row can be taken again, yet it keeps the port, SIM and verdict of the unit that failed.
    QTest::newRow("failed, waiting again")
        << FirstRow::Failed
        << ShownRow{u"Da ripetere"_s, u"COM3"_s, u"+391"_s, u"Rilettura: numeri diversi"_s, red};
    // No port and no SIM: the report's set gives only the POD, and this model was told of no unit
    // that ended the row.
    QTest::newRow("OK in the report already")
        << FirstRow::AlreadyInTheReport << ShownRow{u"Già programmata"_s, {}, {}, u"OK"_s, green};
  }

  void coloursEachRowByHowItStands() {
    QFETCH(FirstRow, firstRow);
    QFETCH(ShownRow, shown);
    // The second argument holds the POD codes that are OK in the report; those rows count as done
    // from the start.
    UnitQueue queue(ThreeRows(), firstRow == FirstRow::AlreadyInTheReport
                                     ? std::set<std::wstring>{L"IT001E0001"}
                                     : std::set<std::wstring>{});
    if (firstRow == FirstRow::Running || firstRow == FirstRow::Done ||
        firstRow == FirstRow::Failed) {
      const UnitQueue::Claim claim = queue.Take(L"+391", L"COM3");
      // "+391" is tied to no row, so the claim falls on the first free one. The Finish calls below
      // rely on index 0.
      QCOMPARE(claim.index, std::optional<std::size_t>(0));
      if (firstRow == FirstRow::Done) {
        queue.Finish(0, true, L"OK", L"+391");
      } else if (firstRow == FirstRow::Failed) {
        queue.Finish(0, false, L"Rilettura: numeri diversi", L"+391");
      }
    }
    StationRowsModel model;
    // The queue is shown only after its row has reached the wanted state, so no Refresh is needed.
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
    // Set up after ShowQueue, so that only the signals of later changes are recorded.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Gathers the rows named by the signals since the last call and empties the spy, so each check
    // sees only its own step.
    const auto toldRows = [&changed] {
      std::set<int> rows;
      for (const QList<QVariant>& told : changed) {
        // The first two arguments of dataChanged are the top left and bottom right cells, both
        // included in the range.
        const auto first = told[0].value<QModelIndex>();
        const auto last = told[1].value<QModelIndex>();
        for (int row = first.row(); row <= last.row(); ++row) {
          rows.insert(row);
        }
        // Each told row is told whole: its state, its colour and its cells.
        if (first.column() != 0 || last.column() != StationRowsModel::kColumns - 1) {
          // No real row is -1, so a signal that covers only some columns makes the comparison with
          // the expected rows fail.
          rows.insert(-1);
        }
      }
      changed.clear();
      return rows;
    };

    // Nothing has changed since ShowQueue, so Refresh must stay silent.
    model.Refresh();
    QCOMPARE(toldRows(), std::set<int>());

    // The claim passes over two waiting rows to index 2, the row the file ties to this SIM.
    const UnitQueue::Claim claim = queue.Take(L"+393330000004", L"COM3");
    QCOMPARE(claim.index, std::optional<std::size_t>(2));
    // The queue has moved on, but the model still shows the old state until Refresh.
    QCOMPARE(Cell(model, 2, StationRowsModel::kColState), QStringLiteral("In attesa"));
    model.Refresh();
    QCOMPARE(toldRows(), std::set<int>{2});
    QCOMPARE(Cell(model, 2, StationRowsModel::kColState), QStringLiteral("In corso"));

    queue.Finish(2, true, L"OK", L"+393330000004");
    // The record says row 4, the spreadsheet's number for queue index 2. The mean 18.5 is then
    // shown with a decimal comma.
    model.UnitEnded(Ended(4, 18.5));
    model.Refresh();
    QCOMPARE(toldRows(), std::set<int>{2});
    QCOMPARE(Cell(model, 2, StationRowsModel::kColSignal), QStringLiteral("CSQ medio 18,5"));
  }

  void showsTheSignalOfTheLastUnitButNotWhileItsRowRunsAgain() {
    UnitQueue queue(ThreeRows());
    StationRowsModel model;
    model.ShowQueue(&queue);
    // An empty SIM claims the first free row.
    QCOMPARE(queue.Take(L"", L"COM1").index, std::optional<std::size_t>(0));
    // A failed row goes back to waiting, which is why the next claim gets index 0 again and not
    // the untouched row after it.
    queue.Finish(0, false, L"Misura segnale: CSQ medio 4,0", L"+391");
    model.UnitEnded(Ended(2, 4.0));
    model.Refresh();
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QStringLiteral("CSQ medio 4,0"));
    QCOMPARE(Cell(model, 1, StationRowsModel::kColSignal), QString());

    // Another unit takes the row: the failed one's signal is not its own.
    QCOMPARE(queue.Take(L"", L"COM1").index, std::optional<std::size_t>(0));
    // The record of the failed unit is still the last one given for this row; the signal must
    // disappear because the row is running again.
    model.Refresh();
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QString());

    // A unit that measured nothing shows no signal.
    queue.Finish(0, true, L"OK", L"+392");
    // A record without figures takes the place of the earlier one, so the 4,0 must not come back
    // once the row has ended.
    model.UnitEnded(Ended(2, std::nullopt));
    model.Refresh();
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QString());

    // A new units file starts without the signals of the one before.
    model.UnitEnded(Ended(3, 20.0));
    // Showing even the same queue again counts as a new file. Row 3 is not done in it, so the
    // signal just reported for that row is dropped.
    model.ShowQueue(&queue);
    QCOMPARE(Cell(model, 1, StationRowsModel::kColSignal), QString());
  }

  // The units file loaded again (or a run started again) after rows ended
  // OK: the report shows those rows done, and each keeps the SIM, port and
  // signal of its unit; a row whose unit failed, or one of another file,
  // takes nothing of it.
  void aRowOkInTheReportKeepsTheUnitThatEndedIt() {
    UnitQueue run(ThreeRows());
    StationRowsModel model;
    model.ShowQueue(&run);
    // Two units run at once: the first row is still claimed, so the second claim gets index 1.
    QCOMPARE(run.Take(L"+391", L"COM3").index, std::optional<std::size_t>(0));
    QCOMPARE(run.Take(L"+392", L"COM4").index, std::optional<std::size_t>(1));
    run.Finish(0, true, L"OK", L"+391");
    run.Finish(1, false, L"Misura segnale: CSQ medio 4,0", L"+392");
    model.UnitEnded(EndedOn(2, L"IT001E0001", L"+391", L"COM3", true, 18.5));
    model.UnitEnded(EndedOn(3, L"IT001E0002", L"+392", L"COM4", false, 4.0));
    model.Refresh();

    // The same three rows in a new queue that knows only the first POD as OK. The queue has no SIM
    // or port for that row; they can come only from the record the model kept.
    UnitQueue loadedAgain(ThreeRows(), {L"IT001E0001"});
    model.ShowQueue(&loadedAgain);
    const QStringList okRow = {"2",    "IT001E0001",     "+391", "Già programmata",
                               "COM3", "CSQ medio 18,5", "OK",   ""};
    // The second row looks as if never tried: the failed unit's SIM, port, signal and verdict are
    // all gone.
    const QStringList failedRow = {"3", "IT001E0002", "", "In attesa", "", "", "", ""};
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(Cell(model, 0, column), okRow[column]);
      QCOMPARE(Cell(model, 1, column), failedRow[column]);
    }

    // This row is also spreadsheet row 2 and also done, but its POD differs. A match by row number
    // alone would wrongly show "+391" and "CSQ medio 18,5" here.
    UnitQueue anotherFile({UnitsRow(2, L"IT001E0007")}, {L"IT001E0007"});
    model.ShowQueue(&anotherFile);
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSim), QString());
    QCOMPARE(Cell(model, 0, StationRowsModel::kColSignal), QString());
  }

  // The units file's other columns are shown with the row: one alone by its
  // value, several each with its name; empty ones not at all.
  void showsTheRowsNotes() {
    UnitsFileRow one = UnitsRow(2, L"IT001E0001");
    one.otherCells = {{L"note", L"cabina nord"}};
    UnitsFileRow several = UnitsRow(3, L"IT001E0002");
    // "vuota" has a name but no value, so it leaves neither its name nor a separator between the
    // other two.
    several.otherCells = {{L"note", L"via Roma"}, {L"vuota", L""}, {L"armadio", L"2"}};
    UnitQueue queue({one, several, UnitsRow(4, L"IT001E0003")}, {});
    StationRowsModel model;
    model.ShowQueue(&queue);
    QCOMPARE(model.headerData(StationRowsModel::kColNotes, Qt::Horizontal).toString(),
             QStringLiteral("Note"));
    QCOMPARE(Cell(model, 0, StationRowsModel::kColNotes), QStringLiteral("cabina nord"));
    QCOMPARE(Cell(model, 1, StationRowsModel::kColNotes),
             QStringLiteral("note: via Roma · armadio: 2"));
    QCOMPARE(Cell(model, 2, StationRowsModel::kColNotes), QString());
  }

  void detailsGiveTheRowWhole() {
    const QString longReason =
        u"Rilettura: il Tavio conserva valori diversi da quelli inviati (numeri, stato, case, "
        u"comando distacco, comando ripristino)"_s;
    UnitQueue queue(ThreeRows(), {L"IT001E0003"});
    QCOMPARE(queue.Take(L"", L"COM3").index, std::optional<std::size_t>(0));
    queue.Finish(0, false, ToWString(longReason), L"+391");
    StationRowsModel model;
    model.ShowQueue(&queue);
    // The parts are row, POD, state and verdict. The port and SIM of the claim are left out, and
    // the long reason is given uncut.
    QCOMPARE(model.RowDetails(0), u"Riga 2 · IT001E0001 · Da ripetere · "_s + longReason);
    // Without a verdict the text ends at the state, with no separator left over.
    QCOMPARE(model.RowDetails(1), u"Riga 3 · IT001E0002 · In attesa"_s);
    QCOMPARE(model.RowDetails(2), u"Riga 4 · IT001E0003 · Già programmata · OK"_s);
    // An index past the end or below zero gives an empty text, so a caller may pass -1 when no row
    // is chosen.
    QCOMPARE(model.RowDetails(3), QString());
    QCOMPARE(model.RowDetails(-1), QString());
  }

  void countsAgreeWithTheirNumber_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("many");
    QTest::addColumn<QString>("text");
    // Zero takes the plural; only 1 takes the singular.
    QTest::newRow("no row") << 0 << u"riga"_s << u"righe"_s << u"0 righe"_s;
    QTest::newRow("one row") << 1 << u"riga"_s << u"righe"_s << u"1 riga"_s;
    QTest::newRow("two rows") << 2 << u"riga"_s << u"righe"_s << u"2 righe"_s;
    // Both forms come from the caller, so the function works for any noun.
    QTest::newRow("one port") << 1 << u"porta"_s << u"porte"_s << u"1 porta"_s;
    QTest::newRow("eight ports") << 8 << u"porta"_s << u"porte"_s << u"8 porte"_s;
  }
  void countsAgreeWithTheirNumber() {
    QFETCH(int, count);
    QFETCH(QString, one);
    QFETCH(QString, many);
    QFETCH(QString, text);
    QCOMPARE(CountText(count, one, many), text);
  }

  // Each row counts once: done (this run, or OK in the report), failed (its
  // last unit failed) or left (never ended yet, or running).
  void tallyCountsEachRowByHowItStands() {
    std::vector<UnitsFileRow> rows;
    // Six rows whose POD ends in their spreadsheet number: IT001E0002 is row 2, queue index 0.
    for (int row = 2; row <= 7; ++row) {
      rows.push_back(UnitsRow(row, L"IT001E000" + std::to_wstring(row)));
    }
    UnitQueue queue(std::move(rows), {L"IT001E0002"});
    QCOMPARE(TallyRows(queue.Statuses()), (RowsTally{.done = 1, .failed = 0, .left = 5}));
    // Index 0 is already done in the report, so the first claim skips it.
    QCOMPARE(queue.Take(L"", L"COM1").index, std::optional<std::size_t>(1));
    QCOMPARE(queue.Take(L"", L"COM2").index, std::optional<std::size_t>(2));
    // This claim is never finished, so that one row is still running when the rows are tallied.
    QCOMPARE(queue.Take(L"", L"COM3").index, std::optional<std::size_t>(3));
    queue.Finish(1, true, L"OK", L"+391");
    queue.Finish(2, false, L"Invio configurazione: invio non riuscito", L"+392");
    // Done are indexes 0 and 1, failed is 2, and left are 3, still running, and 4 and 5, never
    // taken. The three counts again add up to the six rows.
    QCOMPARE(TallyRows(queue.Statuses()), (RowsTally{.done = 2, .failed = 1, .left = 3}));
  }

  void tallyTextSaysTheRowsAndThePace_data() {
    QTest::addColumn<RowsTally>("tally");
    QTest::addColumn<std::optional<double>>("pace");
    QTest::addColumn<QString>("text");
    // The pace is shown as a whole number: 42.4 gives 42, and 7.5 in the next row gives 8. "fatta"
    // and "fallita" agree with their own counts, while "da fare" does not change.
    QTest::newRow("running, one failed")
        << RowsTally{3, 1, 8} << std::optional<double>(42.4)
        << u"Righe: 3 fatte, 1 fallita, 8 da fare · 42 unità/ora"_s;
    QTest::newRow("one done, two failed")
        << RowsTally{1, 2, 1} << std::optional<double>(7.5)
        << u"Righe: 1 fatta, 2 fallite, 1 da fare · 8 unità/ora"_s;
    // Without a pace the separator goes too, and the text ends after the counts.
    QTest::newRow("before the first unit") << RowsTally{0, 0, 12} << std::optional<double>()
                                           << u"Righe: 0 fatte, 0 fallite, 12 da fare"_s;
  }
  void tallyTextSaysTheRowsAndThePace() {
    QFETCH(RowsTally, tally);
    QFETCH(std::optional<double>, pace);
    QFETCH(QString, text);
    QCOMPARE(TallyText(tally, pace), text);
  }

  void paceIsUnitsPerHourSinceTheStart_data() {
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("pace");
    // 3 units in 900 s make 3 x 3600 / 900 = 12 an hour; the next row makes 3600 / 40 = 90.
    QTest::newRow("3 units in 15 minutes") << 3 << 900 << u"12"_s;
    QTest::newRow("1 unit in 40 s") << 1 << 40 << u"90"_s;
    // No unit yet gives no pace at all, not a pace of 0.
    QTest::newRow("no unit yet") << 0 << 600 << u"none"_s;
    // Zero seconds gives no pace either, as there is nothing to divide by.
    QTest::newRow("no time yet") << 1 << 0 << u"none"_s;
  }
  void paceIsUnitsPerHourSinceTheStart() {
    QFETCH(int, units);
    QFETCH(int, seconds);
    QFETCH(QString, pace);
    const std::optional<double> perHour =
        UnitsPerHour(static_cast<std::size_t>(units), std::chrono::seconds(seconds));
    // "none" stands for an empty result, so a pace of 0 would print "0" and fail those rows.
    // QString::number writes 12.0 as "12".
    QCOMPARE(perHour ? QString::number(*perHour) : u"none"_s, pace);
  }
};

QTEST_MAIN(StationRowsModelTest)
#include "StationRowsModelTest.moc"
