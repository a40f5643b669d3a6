// Loaded into the desktop tool with LD_PRELOAD by the benchmark: plays the
// operator for one device operation named by TAVIO_BENCH_DRIVE, then ends the
// tool normally (so that its stall probe writes its report).
//
//   firmware     "Aggiornamento firmware ...": Yes, "Aggiorna FW", "Chiudi"
//   read-log     "Lettura log ...": closes the log window
//   test-mode    "Modalità di test ...": "Avvio lettura", five passes, "Stop lettura", "Chiudi"
//   send-config  "Invio dati configurazione": Yes, then OK to every message
//   station      "Programmazione in serie ...": "Avvia" once the window is ready,
//                then waits for the station to end; the longest gap of the
//                window's event loop while it ran goes to TAVIO_BENCH_STALL_REPORT
//
// Every press that runs device work is made from a timer of its own, so that
// the driver's polling goes on inside the tool's own loops.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPollMs = 20;
constexpr int kPasses = 5;

QAbstractButton* Button(QWidget* dialog, int id) {
  return dialog->findChild<QAbstractButton*>(QString::number(id));
}

// Presses `button` from a timer of its own: the work it starts may run long.
void PressLater(QAbstractButton* button) {
  QTimer::singleShot(0, button, [button] { button->click(); });
}

class Driver final : public QObject {
 public:
  explicit Driver(std::string scenario) : scenario_(std::move(scenario)) {
    connect(&poll_, &QTimer::timeout, this, &Driver::Poll);
    poll_.start(kPollMs);
  }

 private:
  unsigned CommandId() const {
    if (scenario_ == "firmware")
      return 32791;
    if (scenario_ == "read-log")
      return 32780;
    if (scenario_ == "test-mode")
      return 32779;
    if (scenario_ == "send-config")
      return 32777;
    if (scenario_ == "station")
      return 32820;
    return 0;
  }

  void Poll() {
    if (!started_) {
      StartWhenShown();
      return;
    }
    if (scenario_ == "station") {
      DriveStation();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      for (auto standard : {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Cancel}) {
        if (QAbstractButton* button = box->button(standard)) {
          PressLater(button);
          return;
        }
      }
      return;
    }
    const QString title = modal->windowTitle();
    if (title == QStringLiteral("Aggiornamento firmware")) {
      DriveFirmware(modal);
    } else if (title == QStringLiteral("Stato Tavio")) {
      DriveTestMode(modal);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    }
  }

  void StartWhenShown() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* main = qobject_cast<QMainWindow*>(window);
      if (main == nullptr || !main->isVisible()) {
        continue;
      }
      auto* action = main->findChild<QAction*>(QString::number(CommandId()));
      if (action == nullptr) {
        std::fprintf(stderr, "bench driver: no command for \"%s\"\n", scenario_.c_str());
        std::exit(3);
      }
      started_ = true;
      if (scenario_ == "station") {
        stationAction_ = action;
        action->trigger();  // opens the window and returns
        return;
      }
      QTimer::singleShot(0, action, [action] {
        action->trigger();  // returns when the operation and its dialogs have ended
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      });
      return;
    }
  }

  void DriveFirmware(QWidget* dialog) {
    QAbstractButton* update = Button(dialog, 1);
    QAbstractButton* close = Button(dialog, 2);
    if (!pressedUpdate_ && update != nullptr && update->isEnabled()) {
      pressedUpdate_ = true;
      PressLater(update);
    } else if (pressedUpdate_ && close != nullptr && close->isEnabled() && !update->isEnabled()) {
      PressLater(close);
    }
  }

  void DriveTestMode(QWidget* dialog) {
    QAbstractButton* start = Button(dialog, 4);
    QAbstractButton* stop = Button(dialog, 3);
    QAbstractButton* close = Button(dialog, 2);
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("1030"));
    if (!pressedStart_ && start != nullptr && start->isEnabled()) {
      pressedStart_ = true;
      PressLater(start);
    } else if (pressedStart_ && !pressedStop_ && status != nullptr &&
               status->text() == QStringLiteral("Cont = %1").arg(kPasses)) {
      pressedStop_ = true;
      stop->click();  // only notes the request
    } else if (pressedStop_ && close != nullptr && close->isEnabled()) {
      PressLater(close);
    }
  }

  static QPushButton* Named(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == text) {
        return button;
      }
    }
    return nullptr;
  }

  void DriveStation() {
    QWidget* window = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
      if (candidate->isVisible() &&
          candidate->windowTitle() == QStringLiteral("Programmazione in serie")) {
        window = candidate;
      }
    }
    if (window == nullptr) {
      // A command chosen while the tool still starts is passed over: again.
      if (QAction* action = stationAction_.data()) {
        action->trigger();
      }
      return;
    }
    QPushButton* start = Named(window, QStringLiteral("&Avvia"));
    QPushButton* stop = Named(window, QStringLiteral("&Ferma"));
    if (start == nullptr || stop == nullptr) {
      std::fprintf(stderr, "bench driver: the station window has no Avvia or Ferma\n");
      std::exit(3);
    }
    if (!pressedStart_) {
      if (start->isEnabled()) {
        pressedStart_ = true;
        PressLater(start);
        // The window's own loop, from the press to the station's end.
        connect(&stallTick_, &QTimer::timeout, this,
                [this] { longestGapMs_ = std::max(longestGapMs_, sinceTick_.restart()); });
        sinceTick_.start();
        stallTick_.start(10);
      }
      return;
    }
    if (stop->isEnabled()) {
      sawRunning_ = true;
    } else if (sawRunning_) {
      stallTick_.stop();
      longestGapMs_ = std::max(longestGapMs_, sinceTick_.elapsed());
      if (const char* report = std::getenv("TAVIO_BENCH_STALL_REPORT")) {
        if (FILE* file = std::fopen(report, "w")) {
          std::fprintf(file, "longest-stall-ms %lld\n", static_cast<long long>(longestGapMs_));
          std::fclose(file);
        }
      }
      poll_.stop();
      window->close();
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
  }

  std::string scenario_;
  QPointer<QAction> stationAction_;
  QTimer poll_;
  QTimer stallTick_;
  QElapsedTimer sinceTick_;
  qint64 longestGapMs_ = 0;
  bool sawRunning_ = false;
  bool started_ = false;
  bool pressedUpdate_ = false;
  bool pressedStart_ = false;
  bool pressedStop_ = false;
};

void Install() {
  const char* scenario = std::getenv("TAVIO_BENCH_DRIVE");
  if (scenario == nullptr || *scenario == '\0') {
    return;
  }
  new Driver(scenario);  // lives as long as the process
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
