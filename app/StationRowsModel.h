#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "station/UnitQueue.h"
#include "station/UnitRecord.h"

namespace tavio {

// The rows of a station's units file as the station window's table shows
// them: row, POD code, SIM, state, port, signal and verdict, each row
// coloured by how it stands (green when OK, yellow while running, red when
// the last unit given it failed). The slots change the queue's statuses on
// their threads; the model reads them afresh when told (Refresh), on the
// window's thread, and tells the view only the rows that look different.
class StationRowsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kColRow, kColPod, kColSim, kColState, kColPort, kColSignal, kColVerdict, kColumns };

  explicit StationRowsModel(QObject* parent = nullptr);

  // The rows of `queue` as they stand now, none when null; the signals of
  // the units before are forgotten. The queue must outlive its showing.
  void ShowQueue(const UnitQueue* queue);
  // The queue's statuses afresh.
  void Refresh();
  // A unit ended: its row shows its signal, from the next Refresh, unless
  // another unit runs for the row by then.
  void UnitEnded(const UnitRecord& record);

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

  const UnitQueue* queue_ = nullptr;
  std::vector<ShownRow> shown_;
  std::map<int, QString> signalOfRow_;  // by spreadsheet row: the last unit's
};

}  // namespace tavio
