#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "station/UnitQueue.h"
#include "station/UnitRecord.h"

namespace tavio {

// The colours of how a row, or a port's last unit, stands.
inline const QColor kStationOkColour(198, 239, 206);
inline const QColor kStationFailedColour(255, 199, 206);
inline const QColor kStationRunningColour(255, 235, 156);

// "1 riga", "2 righe", "0 righe": the number with the word that agrees with it.
QString CountText(qsizetype count, const QString& one, const QString& many);

// How the rows of a run stand: done (OK in this run or in the report
// before), failed (the last unit given them failed; they wait again) and
// left (waiting for a first unit, or running).
struct RowsTally {
  qsizetype done = 0;
  qsizetype failed = 0;
  qsizetype left = 0;

  friend bool operator==(const RowsTally&, const RowsTally&) = default;
};
RowsTally TallyRows(const std::vector<RowStatus>& statuses);

// The pace of a run: the units that ended since it started, per hour; none
// before the first unit has ended or while no time has passed.
std::optional<double> UnitsPerHour(std::size_t unitsEnded, std::chrono::steady_clock::duration run);

// "Righe: 3 fatte, 1 fallita, 8 da fare · 42 unità/ora"; without the pace
// when there is none.
QString TallyText(const RowsTally& tally, std::optional<double> unitsPerHour);

// The rows of a station's units file as the station window's table shows
// them: row, POD code, SIM, state, port, signal and verdict, each row
// coloured by how it stands (green when OK, yellow while running, red when
// the last unit given it failed). The slots change the queue's statuses on
// their threads; the model reads them afresh when told (Refresh), on the
// window's thread, and tells the view only the rows that look different.
class StationRowsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // kColNotes: the units file's other columns of the row (a "note").
  enum Column {
    kColRow,
    kColPod,
    kColSim,
    kColState,
    kColPort,
    kColSignal,
    kColVerdict,
    kColNotes,
    kColumns
  };

  explicit StationRowsModel(QObject* parent = nullptr);

  // The rows of `queue` as they stand now, none when null; the signals of
  // the units before are forgotten, except that a row OK in the report shows
  // the SIM, port and signal of the OK unit this model saw end for its POD
  // code (the same file loaded again, a run started again). The queue must
  // outlive its showing.
  void ShowQueue(const UnitQueue* queue);
  // The queue's statuses afresh.
  void Refresh();
  // A unit ended: its row shows its signal, from the next Refresh, unless
  // another unit runs for the row by then.
  void UnitEnded(const UnitRecord& record);

  // One row whole, for the line under the table: "Riga 3 · IT001E0002 · Da
  // ripetere · Rilettura: ..."; empty for no row.
  QString RowDetails(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct ShownRow {
    std::array<QString, kColumns> cells;
    std::optional<QColor> colour;

    friend bool operator==(const ShownRow&, const ShownRow&) = default;
  };
  ShownRow Shown(std::size_t index, const RowStatus& status) const;
  std::vector<ShownRow> ShownRows() const;

  // What the table shows of a unit that ended OK, by its POD code (PodKey).
  struct OkUnit {
    QString sim;
    QString port;
    QString signal;
  };

  const UnitQueue* queue_ = nullptr;
  std::vector<ShownRow> shown_;
  std::map<int, QString> signalOfRow_;  // by spreadsheet row: the last unit's
  std::map<std::wstring, OkUnit> okUnits_;
};

}  // namespace tavio
