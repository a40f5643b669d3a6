#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/OpenRegistry.h"
#include "registry/Registry.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QTreeWidget;

namespace tavio {

class FileDialogFolder;
class RegistryAssignmentsModel;

// What the registry window needs of the rest of the tool.
struct RegistryWindowHost {
  RegistryLocation location;
  RegistryOptions options;
  // Called on the registry's thread when a server wants a password.
  RegistryPasswordPrompt askPassword;
  // Opens a configuration text (in the files' code page) as a new document,
  // as File > Apri copia di sicurezza does with a file; the message to show
  // when it is refused.
  std::function<std::optional<std::wstring>(std::string_view bytes, std::wstring_view origin)>
      openAsNewConfiguration;
  // Where the save dialogs start and how they run; null: the window's own.
  FileDialogFolder* fileDialogs = nullptr;
  // Who releases a unit.
  std::wstring userName;
};

// "Registro impianti": the fleet registry's units, found as the operator
// types (POD, SIM, IMEI, day, bench or verdict), the history of the one
// selected, its exports, and the release of a unit. The registry lives on a
// thread of the window's own (an SQLite connection serves one thread), so
// that a search over a large registry never holds the window up; of the
// searches typed meanwhile only the latest is shown.
class CRegistroImpianti final : public QWidget {
  Q_OBJECT

 public:
  explicit CRegistroImpianti(RegistryWindowHost host, QWidget* parent = nullptr);
  ~CRegistroImpianti() override;

  // Searches the text in "Cerca" now (typing searches once it pauses).
  void OnSearch();
  // The selected configuration sent, or copy, as a new configuration.
  void OnOpenAsNew();
  void OnExportCsv();
  void OnExportHistoryPdf();
  // Asks why, then releases the selected unit; the list is searched again.
  void OnRelease();

  // No registry call is pending and no search is waiting for the typing to pause.
  bool Idle() const;
  const std::vector<AssignmentView>& Rows() const;
  const std::vector<HistoryEvent>& History() const { return history_; }
  // The POD (or SIM) the history shown is of; empty: none.
  const std::wstring& HistorySubject() const { return historySubject_; }

  QLineEdit* SearchEdit() const { return searchEdit_; }
  QTableView* Table() const { return table_; }
  QTreeWidget* HistoryTree() const { return historyTree_; }
  QPushButton* OpenAsNewButton() const { return openButton_; }
  QPushButton* ExportCsvButton() const { return csvButton_; }
  QPushButton* ExportPdfButton() const { return pdfButton_; }
  QPushButton* ReleaseButton() const { return releaseButton_; }
  QLabel* StatusLabel() const { return status_; }

  // The PDF of a history: A4, the POD's events newest first, as the window
  // lists them. False when the file could not be written.
  static bool WriteHistoryPdf(const std::filesystem::path& file, const std::wstring& subject,
                              const std::vector<HistoryEvent>& history,
                              const LocalTimeOf& localTime);

 private:
  class Worker;

  void CreateControls();
  void SelectionChanged();
  void ShowRows(std::vector<AssignmentView> rows);
  void LoadHistory(const std::wstring& subject);
  void ShowHistory(const std::wstring& subject, std::vector<HistoryEvent> history);
  void UpdateButtons();
  const AssignmentView* SelectedRow() const;
  const HistoryEvent* SelectedEvent() const;
  // Runs a prepared save dialog; the file chosen, or nothing.
  std::optional<std::filesystem::path> AskSaveFile(const QString& title, const QString& filter,
                                                   const QString& suffix, const QString& name);
  void ShowStatus(const QString& text);

  RegistryWindowHost host_;
  std::unique_ptr<Worker> worker_;
  RegistryAssignmentsModel* model_ = nullptr;
  std::vector<HistoryEvent> history_;
  std::wstring historySubject_;   // of the history shown
  std::wstring selectedSubject_;  // of the unit selected, whose history is shown or on its way
  // Each search and each history load is numbered: an answer that a later
  // request has overtaken is dropped.
  int searchSerial_ = 0;
  int historySerial_ = 0;
  int pending_ = 0;

  QTimer* typingPause_ = nullptr;
  QLineEdit* searchEdit_ = nullptr;
  QTableView* table_ = nullptr;
  QTreeWidget* historyTree_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QPushButton* csvButton_ = nullptr;
  QPushButton* pdfButton_ = nullptr;
  QPushButton* releaseButton_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace tavio
