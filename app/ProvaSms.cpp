/*
 * Builds the SMS check window, lists the ports for the modem and shows a run that the host carries
 * out. The start button leads through OnStart to host_.runTest, which gets the window itself and
 * reports back through Begin, the Show methods and End. What the check tells from its own thread
 * goes through PostingObserver, which queues each message to the window's thread. Only stop_ is
 * meant to be read while the check runs elsewhere, so it is atomic; running_ and the widgets
 * belong to the window's thread.
 */
#include "app/ProvaSms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "app/QtText.h"
#include "base/CodePage.h"
#include "link/LineSpeed.h"
#include "link/SerialLink.h"

namespace tavio {

// OpenCOM returns 0 when the port does not open; the link's own error text then goes to the caller
// in wide characters. On success the caller owns the open link. The port is passed on as one byte,
// so it must not exceed 255.
ModemLinkOpener SerialModemLinkOpener() {
  return [](int port, std::wstring& failure) -> std::unique_ptr<Link> {
    auto link = std::make_unique<SerialLink>();
    if (link->OpenCOM(static_cast<std::uint8_t>(port), kLineSpeed) == 0) {
      failure = Utf8ToWide(link->LastError());
      return nullptr;
    }
    return link;
  };
}

// Must be called on the thread that serves the windows. Other slots can run before it returns, so
// a caller has to expect its window's state to change during the call.
void RunServingWindows(const std::function<void()>& work) {
  std::atomic<bool> done = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      // An exception that left the thread's function would end the program; it is kept here and
      // thrown again in the caller after the join.
      failure = std::current_exception();
    }
    // Set before the wake-up is posted. The other way round, the loop could take the event, still
    // find the flag false and go back to sleep with nothing left to wake it.
    done = true;
    // Wakes the wait below, which may be asleep for want of events.
    QMetaObject::invokeMethod(
        qApp, [] {}, Qt::QueuedConnection);
  });
  // Any event ends one round of the wait, not just the wake-up, so the flag is looked at again
  // after each round.
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // The join comes before failure is read, so the worker has finished with it, and before the
  // thread object goes, which must not happen while it is joinable.
  worker.join();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// The check runs on a thread of its own: what it tells goes to the window's
// thread, in order.
class CProvaSms::PostingObserver final : public UnitSmsTestObserver {
 public:
  explicit PostingObserver(CProvaSms& window) : window_(&window) {}

  // Input and output are optional: one that has no value is shown as not read rather than left out
  // of the line.
  void UnitRead(const SmsStatusRequest& request) override {
    Post(L"Tavio: SIM " + request.simNumber + L", POD " + request.podCode + L", ingresso " +
         request.input.value_or(L"non letto") + L", uscita " +
         request.output.value_or(L"non letta"));
  }
  // The number of messages is shown only for a text split in several: 2 parts add "(2 SMS)", 1
  // part adds nothing.
  void Sent(std::wstring_view number, std::wstring_view text, int parts) override {
    Post(L"Inviato a " + std::wstring(number) +
         (parts > 1 ? L" (" + std::to_wstring(parts) + L" SMS)" : std::wstring()) + L": \"" +
         std::wstring(text) + L"\"");
  }
  void Waiting(std::chrono::seconds left) override {
    // Not sent through Post, because the countdown replaces the text of one label instead of
    // adding a line to the list.
    QMetaObject::invokeMethod(
        window_.data(),
        [window = window_, left] {
          if (window) {
            window->ShowCountdown(left);
          }
        },
        Qt::QueuedConnection);
  }
  // An empty difference means that the reply is the expected one. The reply itself is shown in
  // both cases, ahead of the judgement on it.
  void Answered(std::wstring_view text, std::wstring_view difference) override {
    Post(L"Risposta: \"" + std::wstring(text) + L"\"");
    Post(difference.empty() ? std::wstring(L"Risposta corretta")
                            : L"Risposta diversa da quella attesa: " + std::wstring(difference));
  }

 private:
  // Takes the text by value and moves it into the queued call, which runs after the caller's
  // string views may have ended.
  void Post(std::wstring line) {
    QMetaObject::invokeMethod(
        window_.data(),
        [window = window_, line = std::move(line)] {
          // Tested on the window's thread, at the moment the call runs: the window may have gone
          // since the message was queued.
          if (window) {
            window->ShowLine(line);
          }
        },
        Qt::QueuedConnection);
  }

  QPointer<CProvaSms> window_;
};

// The order matters: the controls must exist before the stored values go into them, and
// storedPort_ must be set before ListPorts, which falls back on it while the list has no
// selection.
CProvaSms::CProvaSms(ProvaSmsHost host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(std::move(host)),
      observer_(std::make_unique<PostingObserver>(*this)) {
  setWindowTitle(QStringLiteral("Prova SMS"));
  CreateControls();
  const SmsModemSetting stored = ReadSmsModemSetting();
  storedPort_ = stored.port;
  timeoutBox_->setValue(stored.timeoutSeconds);
  centreEdit_->setText(ToQString(stored.serviceCentre));
  numberEdit_->setText(ToQString(stored.ownNumber));
  ListPorts();
  UpdateButtons();
}

// Defined here because PostingObserver is complete only in this file, and the unique_ptr needs the
// complete type to delete it.
CProvaSms::~CProvaSms() = default;

UnitSmsTestObserver& CProvaSms::Observer() {
  return *observer_;
}

void CProvaSms::CreateControls() {
  auto* modemGroup = new QGroupBox(QStringLiteral("Modem GSM"), this);
  auto* form = new QFormLayout(modemGroup);
  portList_ = new QComboBox(modemGroup);
  portList_->setMinimumContentsLength(32);
  searchButton_ = new QPushButton(QStringLiteral("C&erca"), modemGroup);
  searchButton_->setToolTip(QStringLiteral("Cerca di nuovo le porte, senza interrogarle"));
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(portList_, 1);
  portRow->addWidget(searchButton_);
  auto* portLabel = new QLabel(QStringLiteral("&Porta del modem:"), modemGroup);
  portLabel->setBuddy(portList_);
  form->addRow(portLabel, portRow);
  timeoutBox_ = new QSpinBox(modemGroup);
  timeoutBox_->setRange(kMinSmsTimeoutSeconds, kMaxSmsTimeoutSeconds);
  auto* timeoutLabel = new QLabel(QStringLiteral("&Attesa SMS (s):"), modemGroup);
  timeoutLabel->setBuddy(timeoutBox_);
  form->addRow(timeoutLabel, timeoutBox_);
  centreEdit_ = new QLineEdit(modemGroup);
  centreEdit_->setPlaceholderText(QStringLiteral("quello della SIM"));
  auto* centreLabel = new QLabel(QStringLiteral("Centro &servizi:"), modemGroup);
  centreLabel->setBuddy(centreEdit_);
  form->addRow(centreLabel, centreEdit_);
  numberEdit_ = new QLineEdit(modemGroup);
  numberEdit_->setPlaceholderText(QStringLiteral("quello della SIM"));
  auto* numberLabel = new QLabel(QStringLiteral("&Numero del modem:"), modemGroup);
  numberLabel->setBuddy(numberEdit_);
  form->addRow(numberLabel, numberEdit_);

  startButton_ = new QPushButton(QStringLiteral("A&vvia"), this);
  stopButton_ = new QPushButton(QStringLiteral("&Interrompi"), this);
  closeButton_ = new QPushButton(QStringLiteral("&Chiudi"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(startButton_);
  buttons->addWidget(stopButton_);
  buttons->addStretch(1);
  buttons->addWidget(closeButton_);

  lines_ = new QListWidget(this);
  lines_->setMinimumSize(480, 140);
  countdown_ = new QLabel(this);
  verdict_ = new QLabel(this);
  verdict_->setWordWrap(true);
  QFont bold = verdict_->font();
  bold.setBold(true);
  verdict_->setFont(bold);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(modemGroup);
  layout->addLayout(buttons);
  layout->addWidget(lines_, 1);
  layout->addWidget(countdown_);
  layout->addWidget(verdict_);

  connect(searchButton_, &QPushButton::clicked, this, &CProvaSms::ListPorts);
  connect(startButton_, &QPushButton::clicked, this, &CProvaSms::OnStart);
  connect(stopButton_, &QPushButton::clicked, this, &CProvaSms::OnStop);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
}

// The port to select again is taken before the list is cleared: the one selected now or, with
// none, the remembered one. If COM5 was selected and is still listed it is selected again; if it
// has gone, findData gives -1 and the list keeps its own default.
void CProvaSms::ListPorts() {
  const int selected =
      portList_->currentIndex() >= 0 ? portList_->currentData().toInt() : storedPort_;
  const int unitPort = host_.unitPort ? host_.unitPort() : 0;
  // A look at the system only: which ports exist and their adapters' names.
  tavio::PortList list;
  const PortFinder finder(host_.portScan);
  RunServingWindows([&] { list = finder.List(); });
  portList_->clear();
  for (const FoundPort& port : list.ports) {
    if (port.number == unitPort) {
      continue;  // the unit's, never the modem's
    }
    // The number travels as the item's data, which Choices and findData read; the text is only for
    // the operator.
    portList_->addItem(Utf8ToQString("COM" + std::to_string(port.number) + " - " + PortLabel(port)),
                       port.number);
  }
  if (const int at = portList_->findData(selected); at >= 0) {
    portList_->setCurrentIndex(at);
  }
  UpdateButtons();
}

// Port 0 stands for no selection, and OnStart refuses it. Blanks around the service centre and the
// number are dropped, so a field holding only blanks counts as empty.
SmsModemSetting CProvaSms::Choices() const {
  return {.port = portList_->currentIndex() >= 0 ? portList_->currentData().toInt() : 0,
          .timeoutSeconds = timeoutBox_->value(),
          .serviceCentre = ToWString(centreEdit_->text().trimmed()),
          .ownNumber = ToWString(numberEdit_->text().trimmed())};
}

void CProvaSms::OnStart() {
  if (running_ || !host_.runTest || Choices().port == 0) {
    return;
  }
  host_.runTest(*this);
}

// Only asks for the end: running_ stays true until the run calls End, so the choices remain
// disabled meanwhile.
void CProvaSms::OnStop() {
  stop_ = true;
  ShowLine(L"Interruzione richiesta ...");
  stopButton_->setEnabled(false);
}

// Clears the previous run's stop request and texts, so it has to come before anything else the run
// shows.
void CProvaSms::Begin() {
  running_ = true;
  stop_ = false;
  lines_->clear();
  countdown_->clear();
  verdict_->clear();
  storedPort_ = Choices().port;
  UpdateButtons();
}

void CProvaSms::ShowLine(std::wstring_view line) {
  lines_->addItem(ToQString(line));
  lines_->scrollToBottom();
}

// The first reason is repeated as the verdict; with no reasons the verdict is left empty. Each
// item is created with the list as its parent, which adds it at the end and owns it.
void CProvaSms::ShowRefusal(const std::vector<std::wstring>& lines) {
  for (const std::wstring& line : lines) {
    auto* item = new QListWidgetItem(ToQString(line), lines_);
    item->setForeground(Qt::red);
  }
  lines_->scrollToBottom();
  ShowVerdict(lines.empty() ? std::wstring_view() : std::wstring_view(lines.front()), false);
}

void CProvaSms::ShowCountdown(std::chrono::seconds left) {
  countdown_->setText(QStringLiteral("In attesa della risposta: %1 s").arg(left.count()));
}

void CProvaSms::ShowVerdict(std::wstring_view verdict, bool ok) {
  verdict_->setText(ToQString(verdict));
  verdict_->setStyleSheet(ok ? QStringLiteral("color: #007000;") : QStringLiteral("color: red;"));
}

// The lines and the verdict stay for the operator to read until the next Begin clears them.
void CProvaSms::End() {
  running_ = false;
  countdown_->clear();
  UpdateButtons();
}

// Has to follow every change of running_ or of the port list. Stopping is possible once per run,
// since stop_ stays set until the next Begin.
void CProvaSms::UpdateButtons() {
  startButton_->setEnabled(!running_ && portList_->count() > 0);
  stopButton_->setEnabled(running_ && !stop_);
  searchButton_->setEnabled(!running_);
  portList_->setEnabled(!running_);
  timeoutBox_->setEnabled(!running_);
  centreEdit_->setEnabled(!running_);
  numberEdit_->setEnabled(!running_);
}

// Closing is accepted at once, without a question and without waiting for the run to end.
void CProvaSms::closeEvent(QCloseEvent* event) {
  // The wait ends within a second; the run tells the window until then.
  if (running_) {
    stop_ = true;
  }
  event->accept();
}

QStringList CProvaSms::Lines() const {
  QStringList lines;
  for (int i = 0; i < lines_->count(); ++i) {
    lines << lines_->item(i)->text();
  }
  return lines;
}

QString CProvaSms::Countdown() const {
  return countdown_->text();
}

QString CProvaSms::Verdict() const {
  return verdict_->text();
}

}  // namespace tavio
