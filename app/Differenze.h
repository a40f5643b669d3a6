#pragma once

#include <QDialog>
#include <span>
#include <string_view>
#include <utility>

#include "config/ConfigDifferences.h"

class QLabel;
class QTableWidget;

namespace tavio {

// "Invio configurazione": what a send will change in the device, before
// anything is written. One row a field (field, on the device, new value),
// long values wrapped whole; "Invia" sends, "Annulla" (the default, also Esc
// and the close box) sends nothing.
class CDifferenze final : public QDialog {
  Q_OBJECT

 public:
  // `backupName`: the copy of the device's configuration kept before the
  // send, empty when none was kept.
  CDifferenze(std::span<const FieldDifference> differences, std::wstring_view backupName);

  // The table of the differences and the line above it.
  static constexpr int kTableId = 1040;
  static constexpr int kSummaryId = 1041;

 private:
  void CreateControls();
  void OnInitDialog(std::span<const FieldDifference> differences, std::wstring_view backupName);

  QLabel* summary_ = nullptr;
  QTableWidget* table_ = nullptr;
  // The narrowest and widest the field column is made.
  std::pair<int, int> fieldWidth_;
};

}  // namespace tavio
