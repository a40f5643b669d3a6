// Loaded into the desktop tool with LD_PRELOAD by the benchmark: plays the
// operator for one device operation named by TAVIO_BENCH_DRIVE, then ends the
// tool normally (so that its stall probe writes its report).
//
//   firmware     "Aggiornamento firmware ...": Yes, "Aggiorna FW", "Chiudi"
//   read-log     "Lettura log ...": closes the log window
//   test-mode    "Modalità di test ...": "Avvio lettura", five passes, "Stop lettura", "Chiudi"
//   send-config  "Invio dati configurazione": Yes, then OK to every message
//
// Every press that runs device work is made from a timer of its own, so that
// the driver's polling goes on inside the tool's own loops.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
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
    return 0;
  }

  void Poll() {
    if (!started_) {
      StartWhenShown();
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

  std::string scenario_;
  QTimer poll_;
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
