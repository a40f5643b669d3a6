#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/StationRowsModel.h"
#include "link/Link.h"
#include "link/PortFinder.h"
#include "station/ReportLock.h"
#include "station/Station.h"
#include "station/StationStart.h"
#include "station/UnitQueue.h"
#include "station/UnitRecord.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrintDialog;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableView;
class QTimer;

namespace tavio {

class FileDialogFolder;

// What the station window needs of the rest of the tool.
struct StationWindowHost {
  // Which COM ports there are and what is behind them.
  PortScan portScan;
  // The user's Documents folder: the report, the copies, the journal and the
  // units' PDF reports go under it.
  std::filesystem::path documentsFolder;
  // Where the "Sfoglia ..." dialogs start and how they run; null: the
  // window's own.
  FileDialogFolder* fileDialogs = nullptr;
  // The main window's port, which the search leaves alone (0: none).
  std::function<int()> mainWindowPort;
  // The station is about to take `ports`: the main window hands over the one
  // it holds and disables its device commands. False when it cannot now (a
  // device operation of its own runs); the station then does not start.
  std::function<bool(std::span<const int> ports)> stationStarting;
  // Every slot has ended: the main window takes its port back and enables
  // its commands.
  std::function<void()> stationEnded;
  // Asks the operator a question as the tool's message boxes do, No by
  // default; true on Yes. Null: a message box of the window's own.
  std::function<bool(std::wstring_view question)> askYesNo;
  // Opens the GSM modem of "Prova SMS" (ModemLinkOpener).
  std::function<std::unique_ptr<Link>(int port, std::wstring& failure)> openModemLink;
  // Runs the prepared "Stampa etichette" dialog; returns QDialog::Accepted
  // or Rejected. Null: the dialog's own exec().
  std::function<int(QPrintDialog&)> runPrintDialog;
};

// What the station window asks before it closes while the station runs.
inline constexpr std::wstring_view kCloseStationWindowQuestion =
    L"La programmazione in serie è in corso. Fermarla e chiudere la finestra?";
// What the main window asks before the program ends while the station runs.
inline constexpr std::wstring_view kExitDuringStationQuestion =
    L"La programmazione in serie è in corso. Fermarla e uscire?";

// "Programmazione in serie": the provisioning station of the desktop tool.
// The operator chooses the units file, the base configuration, the report,
// the ports (up to eight) and the signal measurement, starts and stops the
// station, and gives a scanned POD code to the next unit; the window shows
// every row of the units file and one panel per running port. The station
// itself (station/Station.h) runs every unit on the slots' threads; this
// window only feeds it and shows what it tells, on the window's thread.
// It is a window of its own, not a dialog: Enter presses the button that has
// the focus and no other, and Enter in "POD letto" belongs to the scanner.
// Its controls stand in a scroll area, so that on a small screen every one
// of them can still be reached.
class CProgrammazioneSerie final : public QWidget {
  Q_OBJECT

 public:
  explicit CProgrammazioneSerie(StationWindowHost host, QWidget* parent = nullptr);
  ~CProgrammazioneSerie() override;

  // Reads the units file over the base file again, lists their faults and
  // enables "Avvia" only when both are accepted and a port is chosen.
  void LoadFiles();
  // "Cerca": the ports afresh, off the window's thread, each asked whether a
  // Tavio answers (the main window's port is only listed).
  void OnSearch();
  // "Avvia": hands the chosen ports to the station and starts it.
  void OnStart();
  // "Ferma": each port ends after its running step; the window stays served.
  void OnStop();
  // Enter in "POD letto": its row goes to the next unit that appears.
  void OnPodScanned();

  bool Running() const { return station_ != nullptr; }
  // Every unit that ended since the station was last started.
  const std::vector<UnitRecord>& Units() const { return units_; }
  // What "Stampa etichette" prints: one label for each row of the units file
  // shown that is done, from the unit that ended it in this window or, for
  // a row an earlier run did, from the report's line; none while no file is
  // accepted.
  std::vector<UnitRecord> LabelUnits() const;

  // Controls, for tests and for whoever drives the window.
  QLineEdit* UnitsFileEdit() const { return unitsEdit_; }
  QLineEdit* BaseFileEdit() const { return baseEdit_; }
  QLineEdit* ReportFileEdit() const { return reportEdit_; }
  QListWidget* FaultList() const { return faultList_; }
  QListWidget* PortList() const { return portList_; }
  QSpinBox* SignalTimeBox() const { return signalBox_; }
  QSpinBox* MinSignalBox() const { return minSignalBox_; }
  QLineEdit* FirmwareFolderEdit() const { return firmwareEdit_; }
  QLineEdit* FirmwareVersionEdit() const { return versionEdit_; }
  QCheckBox* IdentifyModuleBox() const { return identifyModuleBox_; }
  QCheckBox* SmsTestBox() const { return smsTestBox_; }
  QComboBox* SmsModemList() const { return smsModemList_; }
  QSpinBox* SmsTimeoutBox() const { return smsTimeoutBox_; }
  QTableView* RowTable() const { return table_; }
  QPushButton* StartButton() const { return startButton_; }
  QPushButton* StopButton() const { return stopButton_; }
  QPushButton* SearchButton() const { return searchButton_; }
  QPushButton* LabelsButton() const { return labelsButton_; }
  QLineEdit* PodEdit() const { return podEdit_; }
  QLabel* PodAnswer() const { return podAnswer_; }
  QLabel* StatusLabel() const { return status_; }
  // "Righe: 3 fatte, 1 fallita, 8 da fare · 42 unità/ora".
  QLabel* TallyLabel() const { return tally_; }
  // The selected row of the table, whole.
  QLabel* DetailsLabel() const { return details_; }
  QScrollArea* ScrollArea() const { return scroll_; }
  // The panel of a running port ("COM3"), or null; its "step" label shows
  // the step, its "verdict" label how the port's last unit ended.
  QGroupBox* PortPanel(const QString& port) const;

  // Documents/Tavio/Rapporti, where each unit's PDF report goes.
  std::filesystem::path RapportiFolder() const;
  // The report file of one unit: "<POD>_<AAAAMMGG>-<hhmmss>.pdf" by its end.
  static std::filesystem::path UnitReportName(const UnitRecord& record);

  // The table's columns.
  using enum StationRowsModel::Column;

 signals:
  // The station has started or every slot of it has ended.
  void RunningChanged(bool running);

 protected:
  // While the station runs the window asks whether to stop it; on Yes it
  // closes once every slot has ended.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Relay;

  void CreateControls();
  QGroupBox* CreatePortPanel(QWidget* parent);
  // Opens inside the screen: the size the controls ask for (more where
  // there is room), at most the available area of the main window's screen,
  // in its middle.
  void PlaceOnScreen();
  void RestoreChoices();
  void StoreChoices() const;
  // Asks for a file (or a folder) and puts it in `edit`.
  void Browse(QLineEdit* edit, const QString& title, const QString& filter, bool folder,
              bool forSaving);
  // The files read afresh into a new queue; LoadFiles also forgets the
  // scanned POD code's hint.
  void ReadFiles();
  // The hint of a scanned POD code goes once its row is taken.
  void UpdatePodHint();
  void UpdateTally();
  void UpdateDetails();
  bool Ask(std::wstring_view question) const;
  std::filesystem::path ReportFile() const;
  // The choices on the window, as the station's start checks them.
  StationStartChoices StartChoices() const;
  std::vector<int> CheckedPorts() const;
  void ShowPorts(const tavio::PortList& list, const std::vector<PortProbe>& answers);
  void UpdateButtons();
  // The table from the queue's statuses, soon: many steps cost one refresh.
  void ScheduleRefresh();
  void ShowProgress(const SlotProgress& progress);
  void ShowUnitEnded(const UnitRecord& record, bool reportWritten);
  // Polled while the station runs: once every slot has ended, its end.
  void CheckFinished();
  void ShowStatus(const QString& text);

  // ---- Paper (report/): the one place the units' PDF reports and the labels
  // are made; see the comments in ProgrammazioneSerie.cpp. ----
  // Starts writing the unit's A4 report into `file` (numbered "-2", "-3"
  // ... when one is there) off the window's thread; a report that cannot be
  // written is told on the status line.
  void WriteUnitReport(const UnitRecord& record, const std::filesystem::path& file);
  // "Stampa etichette": the labels of the units that ended OK.
  void PrintLabels();

  StationWindowHost host_;
  bool filesAccepted_ = false;
  // The run: its queue outlives its station.
  std::unique_ptr<UnitQueue> queue_;
  std::unique_ptr<Relay> relay_;
  // The modem the slots share for "Prova SMS", from the start to the end of
  // a run with the check; it outlives the station.
  struct StationModem;
  std::unique_ptr<StationModem> smsModem_;
  // The modem's port chosen (the one remembered until the ports are listed).
  int SmsModemPort() const;
  // The modem opened and read, its number among every row's callers; null
  // when it cannot serve, each reason in the faults' list.
  std::unique_ptr<StationModem> OpenSmsModem(const std::vector<int>& unitPorts);
  // The registry the run claims its rows in; null without one. It outlives the station.
  std::unique_ptr<StationLedger> ledger_;
  std::unique_ptr<Station> station_;
  // The report held while the station runs.
  std::optional<ReportLock> reportLock_;
  std::vector<UnitRecord> units_;
  std::map<QString, QGroupBox*> panels_;
  std::jthread search_;
  bool searching_ = false;
  bool refreshPending_ = false;
  bool reportFailureTold_ = false;
  bool podHintShown_ = false;
  bool closeWhenStopped_ = false;  // the operator closed the window and said Yes
  // The last run's start, and its end once it has ended: the units per hour.
  std::optional<std::chrono::steady_clock::time_point> runStart_;
  std::optional<std::chrono::steady_clock::time_point> runEnd_;

  QLineEdit* unitsEdit_ = nullptr;
  QLineEdit* baseEdit_ = nullptr;
  QLineEdit* reportEdit_ = nullptr;
  QListWidget* faultList_ = nullptr;
  QListWidget* portList_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QSpinBox* signalBox_ = nullptr;
  QSpinBox* minSignalBox_ = nullptr;
  QLineEdit* firmwareEdit_ = nullptr;
  QLineEdit* versionEdit_ = nullptr;
  QCheckBox* identifyModuleBox_ = nullptr;
  QCheckBox* smsTestBox_ = nullptr;
  QComboBox* smsModemList_ = nullptr;
  QSpinBox* smsTimeoutBox_ = nullptr;
  int storedSmsModem_ = 0;  // the modem's port remembered, until the ports are listed
  QPushButton* startButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* labelsButton_ = nullptr;
  QLineEdit* podEdit_ = nullptr;
  QLabel* podAnswer_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* tally_ = nullptr;
  QLabel* details_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QTableView* table_ = nullptr;
  StationRowsModel* rowsModel_ = nullptr;
  QTimer* finishPoll_ = nullptr;
  std::vector<QWidget*> choiceControls_;  // disabled while the station runs
  std::vector<QGroupBox*> panelSlots_;    // the places of the port panels
};

}  // namespace tavio
