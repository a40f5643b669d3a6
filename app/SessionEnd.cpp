/*
 * Answers Qt's request to end the desktop session and gives Windows a reason to display meanwhile.
 * The two halves are independent: BlockSessionEnd only sets or removes the text, while
 * SessionEndHook does the refusing, asking its callback afresh at each request.
 */
#include "app/SessionEnd.h"

#ifdef _WIN32
// windows.h must come first.
#include <windows.h>
#endif

#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

namespace tavio {
namespace {

// Wraps Qt's manager by reference, so it must not outlive the signal handler that creates it.
class QtSessionEndRequest final : public SessionEndRequest {
 public:
  explicit QtSessionEndRequest(QSessionManager& manager) : manager_(manager) {}
  bool AllowsInteraction() override { return manager_.allowsInteraction(); }
  void Cancel() override { manager_.cancel(); }

 private:
  QSessionManager& manager_;
};

}  // namespace

void BlockSessionEnd(QWidget& mainWindow, bool block) {
#ifdef _WIN32
  // Only a real window has a handle that Windows knows.
  if (QGuiApplication::platformName() != QLatin1String("windows")) {
    return;
  }
  const auto window = reinterpret_cast<HWND>(mainWindow.winId());
  if (block) {
    ShutdownBlockReasonCreate(window, L"Operazione in corso sul dispositivo Tavio");
  } else {
    ShutdownBlockReasonDestroy(window);
  }
#else
  (void)mainWindow, (void)block;
#endif
}

SessionEndHook::SessionEndHook(std::function<bool()> refuses) : refuses_(std::move(refuses)) {
  connection_ =
      QObject::connect(qApp, &QGuiApplication::commitDataRequest, [this](QSessionManager& manager) {
        QtSessionEndRequest request(manager);
        Answer(request);
      });
}

SessionEndHook::~SessionEndHook() {
  QObject::disconnect(connection_);
}

void SessionEndHook::Answer(SessionEndRequest& request) const {
  if (refuses_() && request.AllowsInteraction()) {
    request.Cancel();
  }
}

}  // namespace tavio
