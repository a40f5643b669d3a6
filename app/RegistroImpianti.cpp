/*
 * Shows the registry of units: a search fills the table, the current row brings its history, and
 * both can be exported, a unit released or a configuration opened again. Registry calls go as jobs
 * to the Worker's thread; each job may return an answer, which is queued back to the window's
 * thread, where the widgets and the window's fields are changed. Serial numbers discard answers
 * that a later search or selection has overtaken, and pending_ counts the jobs still to be
 * answered. With the registry off there is no worker, so the methods that need one test it first.
 */
#include "app/RegistroImpianti.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <exception>

#include "app/FileDialogs.h"
#include "app/QtText.h"
#include "app/RegistroImpiantiModel.h"
#include "app/RegistroImpiantiRilascio.h"
#include "base/AtomicFile.h"
#include "base/CodePage.h"
#include "base/PathText.h"

namespace tavio {
namespace {

// Typing searches once the keys pause this long: a search per key would
// only queue answers that the next key makes stale.
constexpr int kTypingPauseMs = 200;

// Holds an event's index in history_. A detail line carries the same index as its event, so
// selecting either one leads SelectedEvent to the same entry.
constexpr int kEventRole = Qt::UserRole + 1;

// A POD code as part of a file name: letters, digits, '-' and '_' only.
QString FileNamePart(const std::wstring& text) {
  QString part;
  for (const QChar c : ToQString(text)) {
    // The test for 128 is needed because isLetterOrNumber accepts the letters of every script. "AB
    // 1/è" becomes "AB_1__": the blank, the slash and the accented letter each turn into an
    // underscore.
    part += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' ? c : QChar(u'_');
  }
  // At most 40 characters, so that a long subject cannot make an overlong file name.
  return part.left(40);
}

}  // namespace

// The registry's own thread: the connection is opened there at the first
// call and used there only. Each job runs on that thread and gives back what
// to do with its answer on the window's thread.
class CRegistroImpianti::Worker {
 public:
  using Answer = std::function<void()>;
  using Job = std::function<Answer(Registry&)>;

  // Location, options and password prompt are copied, so the thread does not read the window's
  // host_. Calls queued on context_ run on the thread it has been moved to, which is how jobs get
  // there.
  Worker(const RegistryWindowHost& host, CRegistroImpianti& window)
      : location_(host.location),
        options_(host.options),
        askPassword_(host.askPassword),
        window_(window) {
    context_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("Registro impianti"));
    thread_.start();
  }

  // The order matters: quit ends the thread's event loop, wait lasts until a running job has
  // returned, and only then is the registry closed, when no job can be using it.
  ~Worker() {
    thread_.quit();
    thread_.wait();
    registry_.reset();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Called on the window's thread. The count rises here, before the job is queued, and falls on
  // the same thread when the answer arrives; it needs no lock, and Idle cannot report rest in
  // between.
  void Post(Job job) {
    ++window_.pending_;
    QMetaObject::invokeMethod(
        context_.get(), [this, job = std::move(job)] { Run(job); }, Qt::QueuedConnection);
  }

  // The latest search asked for: one still queued behind it is not run.
  std::atomic<int> latestSearch{0};

 private:
  // Runs on the worker's thread. A disabled registry, a registry error or a standard exception
  // becomes an answer that shows a message, so the window is told and pending_ falls in those
  // cases too.
  void Run(const Job& job) {
    Answer answer;
    try {
      if (!registry_) {
        // Opened by the first job rather than by the constructor, so that the window does not wait
        // for it. When opening throws, registry_ stays null and the next job tries again.
        registry_ = OpenRegistry(location_, options_, askPassword_);
      }
      if (registry_) {
        answer = job(*registry_);
      } else {
        answer = [this] {
          window_.ShowStatus(QStringLiteral("Il registro impianti è disattivato."));
        };
      }
    } catch (const RegistryError& error) {
      answer = [this, text = ToQString(error.Message())] { window_.ShowStatus(text); };
    } catch (const std::exception& error) {
      answer = [this, text = QString::fromLocal8Bit(error.what())] {
        window_.ShowStatus(QStringLiteral("Errore del registro impianti: ") + text);
      };
    }
    QMetaObject::invokeMethod(
        &window_,
        [this, answer = std::move(answer)] {
          // Falls even when the job gave no answer, as an overtaken search does; otherwise Idle
          // would stay false for good.
          --window_.pending_;
          if (answer) {
            answer();
          }
          // Comes after the answer, because the buttons depend on the rows and the history that it
          // may have changed.
          window_.UpdateButtons();
        },
        Qt::QueuedConnection);
  }

  RegistryLocation location_;
  RegistryOptions options_;
  RegistryPasswordPrompt askPassword_;
  CRegistroImpianti& window_;
  QThread thread_;
  // An empty object that serves only as the target of queued calls: they run on the thread it
  // lives in.
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
  // Opened and used on thread_ only; closed once that thread has ended.
  std::unique_ptr<Registry> registry_;
};

CRegistroImpianti::CRegistroImpianti(RegistryWindowHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)) {
  setWindowTitle(QStringLiteral("Registro impianti"));
  CreateControls();
  // With the registry off the window still opens, to say so, but no worker is made and the search
  // field is disabled.
  if (host_.location.kind == RegistryKind::Off) {
    ShowStatus(QStringLiteral(
        "Il registro impianti è disattivato: sceglierne uno in Parametri > Registro ..."));
    searchEdit_->setEnabled(false);
    UpdateButtons();
    return;
  }
  worker_ = std::make_unique<Worker>(host_, *this);
  // The first search runs with the field still empty, so the window asks for its opening list
  // without a key being pressed.
  OnSearch();
}

// The worker is ended by hand while the window is still whole, since a job that finishes at this
// point still queues its answer to the window.
CRegistroImpianti::~CRegistroImpianti() {
  // The thread ends after the call it runs; answers still queued for the
  // window go with it.
  worker_.reset();
}

void CRegistroImpianti::CreateControls() {
  auto* layout = new QVBoxLayout(this);

  auto* searchRow = new QHBoxLayout;
  auto* searchLabel = new QLabel(QStringLiteral("&Cerca:"), this);
  searchEdit_ = new QLineEdit(this);
  searchEdit_->setPlaceholderText(QStringLiteral("POD, SIM, IMEI, data, banco o esito"));
  searchEdit_->setClearButtonEnabled(true);
  searchLabel->setBuddy(searchEdit_);
  searchRow->addWidget(searchLabel);
  searchRow->addWidget(searchEdit_, 1);
  layout->addLayout(searchRow);

  typingPause_ = new QTimer(this);
  typingPause_->setSingleShot(true);
  typingPause_->setInterval(kTypingPauseMs);
  // Each change starts the pause over again: with keys at 0, 150 and 300 ms a single search starts
  // at about 500 ms.
  connect(searchEdit_, &QLineEdit::textChanged, typingPause_, qOverload<>(&QTimer::start));
  connect(typingPause_, &QTimer::timeout, this, &CRegistroImpianti::OnSearch);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  auto* upper = new QWidget(splitter);
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  auto* tableLabel = new QLabel(QStringLiteral("&Unità"), upper);
  model_ = new RegistryAssignmentsModel(host_.options.localTime, this);
  table_ = new QTableView(upper);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  tableLabel->setBuddy(table_);
  upperLayout->addWidget(tableLabel);
  upperLayout->addWidget(table_);
  // Connected after setModel, because that call gives the view its selection model; a model set
  // later would bring a new one and this connection would be lost.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CRegistroImpianti::SelectionChanged);

  auto* lower = new QWidget(splitter);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  auto* historyLabel = new QLabel(QStringLiteral("S&toria dell'unità selezionata"), lower);
  historyTree_ = new QTreeWidget(lower);
  historyTree_->setHeaderLabels(
      {QStringLiteral("Data e ora"), QStringLiteral("Banco"), QStringLiteral("Evento")});
  historyTree_->setRootIsDecorated(true);
  historyTree_->setUniformRowHeights(true);
  historyLabel->setBuddy(historyTree_);
  lowerLayout->addWidget(historyLabel);
  lowerLayout->addWidget(historyTree_);
  // Whether a configuration can be opened depends on the selected event, so the buttons are set
  // again at each move in the tree.
  connect(historyTree_, &QTreeWidget::currentItemChanged, this, &CRegistroImpianti::UpdateButtons);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  openButton_ = new QPushButton(QStringLiteral("&Apri come nuova configurazione"), this);
  csvButton_ = new QPushButton(QStringLiteral("Esporta C&SV ..."), this);
  pdfButton_ = new QPushButton(QStringLiteral("Esporta storia &PDF ..."), this);
  releaseButton_ = new QPushButton(QStringLiteral("&Libera unità ..."), this);
  auto* closeButton = new QPushButton(QStringLiteral("C&hiudi"), this);
  for (QPushButton* button : {openButton_, csvButton_, pdfButton_, releaseButton_}) {
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  buttons->addWidget(closeButton);
  layout->addLayout(buttons);
  connect(openButton_, &QPushButton::clicked, this, &CRegistroImpianti::OnOpenAsNew);
  connect(csvButton_, &QPushButton::clicked, this, &CRegistroImpianti::OnExportCsv);
  connect(pdfButton_, &QPushButton::clicked, this, &CRegistroImpianti::OnExportHistoryPdf);
  connect(releaseButton_, &QPushButton::clicked, this, &CRegistroImpianti::OnRelease);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

  resize(fontMetrics().averageCharWidth() * 150, fontMetrics().height() * 40);
}

// The typing pause counts as work: after a key nothing may be pending yet, but a search is about
// to be posted.
bool CRegistroImpianti::Idle() const {
  return pending_ == 0 && !typingPause_->isActive();
}

const std::vector<AssignmentView>& CRegistroImpianti::Rows() const {
  return model_->Rows();
}

void CRegistroImpianti::ShowStatus(const QString& text) {
  status_->setText(text);
}

// A direct call also cancels a pause still running, which would otherwise repeat the same search.
// Suppose searches 5 and 6 are asked for while 4 runs: 5 is skipped on the worker's thread because
// latestSearch is already 6, the answer of 4 is dropped here because searchSerial_ is 6, and only
// the rows of 6 are shown.
void CRegistroImpianti::OnSearch() {
  typingPause_->stop();
  if (!worker_) {
    return;
  }
  const int serial = ++searchSerial_;
  worker_->latestSearch = serial;
  // The job takes the worker's address instead of reading worker_ from the other thread: reset
  // empties worker_ first and only then waits for the thread. The address itself stays valid until
  // the thread has ended.
  Worker* worker = worker_.get();
  worker_->Post([this, worker, serial,
                 text = ToWString(searchEdit_->text())](Registry& registry) -> Worker::Answer {
    if (worker->latestSearch != serial) {
      return {};  // a later search waits behind this one
    }
    std::vector<AssignmentView> rows = registry.Find(text);
    return [this, serial, rows = std::move(rows)]() mutable {
      if (serial == searchSerial_) {
        ShowRows(std::move(rows));
      }
    };
  });
}

void CRegistroImpianti::ShowRows(std::vector<AssignmentView> rows) {
  // A copy, because selecting a row below leads to LoadHistory, which writes selectedSubject_.
  const std::wstring shown = selectedSubject_;
  // Counted before the rows are moved into the model.
  const std::size_t count = rows.size();
  model_->SetRows(std::move(rows));
  // Whole codes and times: the verdict takes what is left.
  table_->resizeColumnsToContents();
  // A count that reaches kFindLimit means there may be more units than the table shows, so the
  // text asks for a narrower search instead of giving a total.
  ShowStatus(
      count == 0   ? QStringLiteral("Nessuna unità trovata.")
      : count == 1 ? QStringLiteral("1 unità trovata.")
      : count >= kFindLimit
          ? QStringLiteral("Le %1 unità più recenti trovate: precisare la ricerca per le altre.")
                .arg(count)
          : QStringLiteral("%1 unità trovate.").arg(count));
  // The unit whose history is shown stays selected, its history read afresh.
  const auto& shownRows = model_->Rows();
  for (std::size_t row = 0; row < shownRows.size(); ++row) {
    if (!shown.empty() && shownRows[row].podCode == shown) {
      // Nothing else is called for the history: the change of the current row raises
      // SelectionChanged, which posts LoadHistory.
      table_->setCurrentIndex(model_->index(static_cast<int>(row), 0));
      return;
    }
  }
  selectedSubject_.clear();
  ++historySerial_;  // a history still on its way is of a unit no longer listed
  // Empties the tree and history_ together, which also disables the PDF export and the opening of
  // a configuration.
  ShowHistory({}, {});
}

// With no current row only the buttons are set. A row without a POD code is looked up by its SIM
// number instead.
void CRegistroImpianti::SelectionChanged() {
  const AssignmentView* row = SelectedRow();
  if (row == nullptr) {
    UpdateButtons();
    return;
  }
  LoadHistory(row->podCode.empty() ? row->simNumber : row->podCode);
}

void CRegistroImpianti::LoadHistory(const std::wstring& subject) {
  if (!worker_) {
    return;
  }
  // Changes at once, while historySubject_ changes only when the events arrive in ShowHistory. In
  // between, the tree and the PDF export still belong to the unit shown before.
  selectedSubject_ = subject;
  const int serial = ++historySerial_;
  worker_->Post([this, serial, subject](Registry& registry) -> Worker::Answer {
    std::vector<HistoryEvent> history = registry.History(subject);
    return [this, serial, subject, history = std::move(history)]() mutable {
      // When the operator moves quickly through the rows each history is read, but only the one
      // asked for last is shown.
      if (serial == historySerial_) {
        ShowHistory(subject, std::move(history));
      }
    };
  });
  UpdateButtons();
}

void CRegistroImpianti::ShowHistory(const std::wstring& subject,
                                    std::vector<HistoryEvent> history) {
  historySubject_ = subject;
  // Replaced before the tree is filled, as the items refer to their events by index in this
  // vector.
  history_ = std::move(history);
  historyTree_->clear();
  for (std::size_t index = 0; index < history_.size(); ++index) {
    const HistoryEvent& event = history_[index];
    const HistoryLines lines = HistoryLinesOf(event);
    auto* item = new QTreeWidgetItem(historyTree_);
    item->setText(0, RegistryTimeText(event.time, host_.options.localTime));
    item->setText(1, BenchText(event.bench));
    item->setText(2, lines.what);
    item->setData(0, kEventRole, static_cast<qulonglong>(index));
    for (const QString& detail : lines.details) {
      auto* child = new QTreeWidgetItem(item);
      child->setText(2, detail);
      child->setData(0, kEventRole, static_cast<qulonglong>(index));
    }
  }
  historyTree_->expandAll();
  historyTree_->resizeColumnToContents(0);
  historyTree_->resizeColumnToContents(1);
  UpdateButtons();
}

// The pointer leads into the model's rows and holds only until they are replaced. Copy what is
// needed before anything that serves events, such as a dialog.
const AssignmentView* CRegistroImpianti::SelectedRow() const {
  const QModelIndex current = table_->currentIndex();
  if (!current.isValid() || current.row() >= static_cast<int>(model_->Rows().size())) {
    return nullptr;
  }
  return &model_->Rows()[static_cast<std::size_t>(current.row())];
}

const HistoryEvent* CRegistroImpianti::SelectedEvent() const {
  const QTreeWidgetItem* item = historyTree_->currentItem();
  if (item == nullptr) {
    return nullptr;
  }
  const auto index = item->data(0, kEventRole).toULongLong();
  // The bound keeps the index inside the history held now, since history_ and the tree are
  // replaced one after the other. The pointer ends with the next ShowHistory.
  return index < history_.size() ? &history_[index] : nullptr;
}

// Opening needs an event that carries a text and is a sent configuration or a kept copy. The
// exports need only something on show, while a release needs the worker and a row not released
// yet.
void CRegistroImpianti::UpdateButtons() {
  const HistoryEvent* event = SelectedEvent();
  openButton_->setEnabled(
      event != nullptr && !event->text.empty() &&
      (event->kind == HistoryKind::ConfigurationSent || event->kind == HistoryKind::CopyKept));
  csvButton_->setEnabled(!model_->Rows().empty());
  pdfButton_->setEnabled(!history_.empty());
  const AssignmentView* row = SelectedRow();
  releaseButton_->setEnabled(worker_ != nullptr && row != nullptr &&
                             row->state != AssignmentState::Released);
}

void CRegistroImpianti::OnOpenAsNew() {
  const HistoryEvent* event = SelectedEvent();
  if (event == nullptr || event->text.empty() || !host_.openAsNewConfiguration) {
    return;
  }
  // Named by the copy's file, or by the POD and the moment of the send.
  const std::wstring origin =
      event->kind == HistoryKind::CopyKept && !event->fileName.empty()
          ? PathToWide(std::filesystem::path(event->fileName).stem())
          : event->podCode + L" del " +
                ToWString(RegistryTimeText(event->time, host_.options.localTime));
  // A value returned is the reason why it did not open; no value means success. The text is handed
  // over converted from wide characters to the ANSI code page.
  if (const auto failure = host_.openAsNewConfiguration(WideToAnsi(event->text), origin)) {
    ShowStatus(ToQString(*failure));
    return;
  }
  ShowStatus(QStringLiteral("Aperta come nuova configurazione: ") + ToQString(origin) +
             QStringLiteral("."));
}

// Gives no value when the operator cancels or no name comes back. The suffix is added to a name
// typed without one: "storia" becomes "storia.pdf" in the PDF export.
std::optional<std::filesystem::path> CRegistroImpianti::AskSaveFile(const QString& title,
                                                                    const QString& filter,
                                                                    const QString& suffix,
                                                                    const QString& name) {
  QFileDialog dialog(this, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(suffix);
  FileDialogFolder standalone = StandaloneFileDialogFolder();
  // The host's folder object is used when there is one; the local one stands in otherwise and must
  // live as long as the dialog.
  FileDialogFolder& folder = host_.fileDialogs != nullptr ? *host_.fileDialogs : standalone;
  folder.StartIn(dialog);
  dialog.selectFile(name);
  if (folder.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty() ||
      dialog.selectedFiles().front().isEmpty()) {
    return std::nullopt;
  }
  return ToPath(dialog.selectedFiles().front());
}

// Writes the rows the table holds, without asking the registry again: the last search decides what
// goes into the file, kFindLimit included.
void CRegistroImpianti::OnExportCsv() {
  const std::vector<AssignmentView>& rows = model_->Rows();
  if (rows.empty()) {
    return;
  }
  const auto file = AskSaveFile(QStringLiteral("Esporta CSV"), QStringLiteral("File CSV (*.csv)"),
                                QStringLiteral("csv"), QStringLiteral("registro-impianti.csv"));
  if (!file) {
    return;
  }
  const QString name = ToQString(PathToWide(*file));
  if (!WriteFileAtomically(*file, RegistryExportCsv(rows, host_.options.localTime))) {
    ShowStatus(QStringLiteral("Impossibile scrivere il file <%1>.").arg(name));
    return;
  }
  ShowStatus(QStringLiteral("%1 unità esportate in <%2>.").arg(rows.size()).arg(name));
}

// Works only from its arguments and returns false when the file cannot be written. Texts from the
// registry are escaped before they enter the HTML, so a "<" in one of them is printed and not read
// as a tag.
bool CRegistroImpianti::WriteHistoryPdf(const std::filesystem::path& file,
                                        const std::wstring& subject,
                                        const std::vector<HistoryEvent>& history,
                                        const LocalTimeOf& localTime) {
  QString html = QStringLiteral("<h2>Storia di %1</h2><table cellpadding='3' width='100%'>")
                     .arg(ToQString(subject).toHtmlEscaped());
  html += QStringLiteral(
      "<tr><th align='left'>Data e ora</th><th align='left'>Banco</th>"
      "<th align='left'>Evento</th></tr>");
  for (const HistoryEvent& event : history) {
    const HistoryLines lines = HistoryLinesOf(event);
    QString what = QStringLiteral("<b>") + lines.what.toHtmlEscaped() + QStringLiteral("</b>");
    for (const QString& detail : lines.details) {
      what += QStringLiteral("<br>") + detail.toHtmlEscaped();
    }
    // The three texts go into a single arg call, which replaces the markers in one pass. With
    // chained calls, a "%2" inside a registry text would be taken for a marker.
    html += QStringLiteral("<tr><td valign='top'>%1</td><td valign='top'>%2</td><td>%3</td></tr>")
                .arg(RegistryTimeText(event.time, localTime).toHtmlEscaped(),
                     BenchText(event.bench).toHtmlEscaped(), what);
  }
  html += QStringLiteral("</table>");

  QByteArray bytes;
  {
    // The inner block ends the writer and the buffer before bytes is read below, so the PDF is
    // complete by then.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Storia di ") + ToQString(subject));
    writer.setCreator(QStringLiteral("Tavio"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // A4 is 210 mm wide, so these margins leave 180 mm for the table, about 2126 dots at the 300
    // dpi set below.
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(300);
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    document.setHtml(html);
    // The document breaks its pages where the writer's page ends.
    document.print(&writer);
  }
  // An empty result counts as a failure and leaves the chosen file untouched.
  return !bytes.isEmpty() &&
         WriteFileAtomically(
             file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Exports the events on show under historySubject_, the unit they belong to, and not under the
// selected row, whose history may still be on its way.
void CRegistroImpianti::OnExportHistoryPdf() {
  if (history_.empty()) {
    return;
  }
  const auto file = AskSaveFile(QStringLiteral("Esporta storia PDF"),
                                QStringLiteral("File PDF (*.pdf)"), QStringLiteral("pdf"),
                                QStringLiteral("storia-%1.pdf").arg(FileNamePart(historySubject_)));
  if (!file) {
    return;
  }
  const QString name = ToQString(PathToWide(*file));
  if (!WriteHistoryPdf(*file, historySubject_, history_, host_.options.localTime)) {
    ShowStatus(QStringLiteral("Impossibile scrivere il file <%1>.").arg(name));
    return;
  }
  ShowStatus(
      QStringLiteral("Storia di %1 esportata in <%2>.").arg(ToQString(historySubject_), name));
}

void CRegistroImpianti::OnRelease() {
  const AssignmentView* row = SelectedRow();
  if (row == nullptr || !worker_ || row->state == AssignmentState::Released) {
    return;
  }
  // Copied before the dialog opens: exec serves events, so a search's answer can replace the rows
  // meanwhile and row would no longer be valid.
  const std::wstring sim = row->simNumber;
  CRilascioUnita dialog(ToQString(sim), ToQString(row->podCode), this);
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const std::wstring reason = ToWString(dialog.Reason());
  worker_->Post([this, sim, reason, who = host_.userName](Registry& registry) -> Worker::Answer {
    ReleaseResult result = registry.Release(sim, reason, who);
    return [this, sim, result = std::move(result)] {
      // When the registry refuses, its reason is shown and the table is left as it is, with no new
      // search.
      if (!result.released) {
        ShowStatus(ToQString(result.reason));
        return;
      }
      OnSearch();
      // After the search's own count, which it shows when it is back.
      const QString done = QStringLiteral("L'unità con SIM %1 non serve più il POD %2.")
                               .arg(ToQString(sim), ToQString(result.podCode));
      // This job does nothing with the registry. It waits in the same queue behind the search just
      // posted, so its message replaces the search's count instead of being overwritten by it.
      worker_->Post(
          [this, done](Registry&) -> Worker::Answer { return [this, done] { ShowStatus(done); }; });
    };
  });
}

}  // namespace tavio
