#pragma once

#include <QMetaObject>
#include <functional>

class QWidget;

namespace tavio {

// While `block` holds, Windows names the running device operation as the
// reason why the tool holds up a log-off or shut-down (the tool refuses the
// end itself through SessionEndHook). Elsewhere it does nothing.
void BlockSessionEnd(QWidget& mainWindow, bool block);

// The session manager's request to end the desktop session (log-off,
// shut-down), as the tool answers it.
class SessionEndRequest {
 public:
  // Whether the tool may interact with the operator, and so refuse the end.
  virtual bool AllowsInteraction() = 0;
  virtual void Cancel() = 0;

 protected:
  ~SessionEndRequest() = default;
};

// The tool's hook into Qt's session manager, in place while the hook lives:
// the end of the desktop session is refused while `refuses` holds (a device
// operation runs), where the session manager lets the tool refuse it.
class SessionEndHook {
 public:
  explicit SessionEndHook(std::function<bool()> refuses);
  ~SessionEndHook();
  SessionEndHook(const SessionEndHook&) = delete;
  SessionEndHook& operator=(const SessionEndHook&) = delete;

  // What the hook does with each request. The session manager is asked about
  // interaction only when there is something to refuse: on Windows asking
  // holds the end up.
  void Answer(SessionEndRequest& request) const;

 private:
  std::function<bool()> refuses_;
  QMetaObject::Connection connection_;
};

}  // namespace tavio
