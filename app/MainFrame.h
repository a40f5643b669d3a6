#pragma once

#include <QMainWindow>
#include <functional>
#include <map>

#include "app/CommandTarget.h"

class QAction;
class QLabel;
class QToolBar;

namespace tavio {

class CChildView;

// The main window: menu, toolbar, status bar and the empty client view. Its
// commands go to the view, then to the window itself (the two bars), then to
// the application.
class CMainFrame final : public QMainWindow, public CommandTarget {
  Q_OBJECT

 public:
  // `application` takes the commands that neither the view nor the window handles.
  explicit CMainFrame(CommandTarget& application);
  ~CMainFrame() override;

  // Routes a command of the menu or the toolbar.
  void OnCommand(unsigned id);
  bool OnCmdMsg(unsigned id) override;
  static bool HandlesCommand(unsigned id);

  // Size and place at creation: at least 800 x 600 or half the screen, moved
  // down and right by half its own height and width; ApplyStartGeometry then
  // keeps that frame inside the screen's available area.
  static QRect StartGeometry(const QSize& screen);
  void ApplyStartGeometry();

  // Shows the window title.
  void SetTitle(const QString& title) { setWindowTitle(title); }

  QAction* Action(unsigned id) const;
  CChildView* View() const { return view_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QLabel* PromptPane() const { return promptPane_; }
  QLabel* IndicatorPane(unsigned id) const;

  // Refreshes the CAP, NUM and SCRL panes from the keyboard.
  void UpdateIndicators();

  void OnViewToolbar();
  void OnViewStatusBar();

  // Asked on every request to close the window (close box, Alt+F4, Esci):
  // false holds the request back, and whoever said so closes the window later.
  void SetCloseGuard(std::function<bool()> mayCloseNow) { mayCloseNow_ = std::move(mayCloseNow); }

  // A lasting notice at the right of the status bar (the journal that cannot
  // be written); the prompts beside it stay as they are.
  void ShowNotice(const QString& text);
  // What the last send learnt of the module ("IMEI: ... IMSI: ..."), beside
  // the notice; empty hides it.
  void ShowModuleIdentity(const QString& text);
  QLabel* ModuleIdentityPane() const { return modulePane_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  // A close that goes ahead ends the program, whatever other windows of the
  // tool (the trace) are still open.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenu();
  void CreateToolBar();
  void CreateStatusBar();
  void UpdateViewChecks();

  CommandTarget& application_;
  CChildView* view_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* promptPane_ = nullptr;
  QLabel* noticePane_ = nullptr;
  QLabel* modulePane_ = nullptr;
  std::map<unsigned, QAction*> actions_;
  std::map<unsigned, QLabel*> indicators_;
  std::function<bool()> mayCloseNow_;
};

}  // namespace tavio
