#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <span>
#include <string>
#include <vector>

#include "base/CsvText.h"
#include "registry/Registry.h"

namespace tavio {

// A bench as the registry window shows it: "PC-LAB, COM3".
QString BenchText(const Bench& bench);

// The times of the registry window and its paper: "14/12/2026 22:15:03".
QString RegistryTimeText(std::chrono::system_clock::time_point time, const LocalTimeOf& localTime);

// One event of a unit's history as the window and its PDF show it: what it
// was ("Configurazione inviata", "Rilascio: riprogrammazione") and the lines
// under it (each field a send changed, "numeri: A → B"; the signal figures;
// who released; the copy's file).
struct HistoryLines {
  QString what;
  std::vector<QString> details;
};
HistoryLines HistoryLinesOf(const HistoryEvent& event);

// The assignments a search found, as the registry window lists them: POD,
// SIM, IMEI, state, since, bench, operator and verdict, newest first.
class RegistryAssignmentsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kColPod,
    kColSim,
    kColImei,
    kColState,
    kColSince,
    kColBench,
    kColOperator,
    kColVerdict,
    kColumnCount
  };

  explicit RegistryAssignmentsModel(LocalTimeOf localTime, QObject* parent = nullptr);

  void SetRows(std::vector<AssignmentView> rows);
  const std::vector<AssignmentView>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  LocalTimeOf localTime_;
  std::vector<AssignmentView> rows_;
};

}  // namespace tavio
