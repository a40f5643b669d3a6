#pragma once

#include <QDialog>
#include <deque>

#include "operations/TestMode.h"

class QLabel;
class QPushButton;

namespace tavio {

class FileDialogFolder;
class SignalChart;

// "Stato Tavio", the test-mode dialog: reads the device's input, relay
// output, operator and signal level pass after pass, and switches the relay
// by hand. The reading loop and the relay commands are the core's TestMode;
// this window shows its fields and forwards its buttons. Under them, the
// chart of the signal's readings and "Salva CSV ..." for this session's readings.
class CStato final : public QDialog, private TestModeView {
  Q_OBJECT

 public:
  // "Salva CSV ..." runs its dialog through `fileDialogs`; without one it
  // starts in the Documents folder.
  explicit CStato(TestMode& testMode, FileDialogFolder* fileDialogs = nullptr);

  // Button handlers.
  void OnStartReading();
  void OnStopReading();
  void OnDisconnectRelay();
  void OnRestoreRelay();
  void OnSaveCsv();

  // The readings of this opening of the dialog, oldest first (at most kMaxReadings).
  const std::deque<StatusReading>& Readings() const { return readings_; }
  // About two days of readings, one every two seconds.
  static constexpr std::size_t kMaxReadings = 100'000;

  // "Chiudi", Esc and the close box: only while no exchange runs.
  void reject() override;

 private:
  void CreateControls();

  // TestModeView.
  void Refresh(const TestModeFields& fields) override;
  void ShowState(TestModeState state) override;
  void Close() override;
  void AddReading(const StatusReading& reading) override;

  TestMode& testMode_;
  FileDialogFolder* fileDialogs_;

  QLabel* inputControl_ = nullptr;           // 1026
  QLabel* outputControl_ = nullptr;          // 1027
  QLabel* signalControl_ = nullptr;          // 1028
  QLabel* operatorControl_ = nullptr;        // 1029
  QLabel* statusControl_ = nullptr;          // 1030
  QPushButton* disconnectButton_ = nullptr;  // 1024
  QPushButton* restoreButton_ = nullptr;     // 1023
  QPushButton* startButton_ = nullptr;       // 4
  QPushButton* stopButton_ = nullptr;        // 3
  QPushButton* closeButton_ = nullptr;       // 2
  SignalChart* chart_ = nullptr;             // 1040
  QPushButton* saveButton_ = nullptr;        // 1041

  std::deque<StatusReading> readings_;
};

}  // namespace tavio
