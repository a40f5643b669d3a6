// Loaded into the desktop tool with LD_PRELOAD by the benchmark: once the
// main window has painted for the first time, the process ends at once, so
// the wall time of the run is the time from start to first painted window
// and its peak memory that of the start-up. Nothing in the tool changes.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && qobject_cast<QMainWindow*>(widget->window()) != nullptr) {
        seen_ = true;
        // After this paint and the flush of the window that follows it.
        QTimer::singleShot(0, [] {
          std::fflush(nullptr);
          std::_Exit(0);
        });
      }
    }
    return false;
  }

 private:
  bool seen_ = false;
};

void Install() {
  QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
