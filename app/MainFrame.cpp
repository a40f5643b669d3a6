/*
 * Builds the main window around a central view and routes its commands. The menu tables produce
 * one action per command, kept in actions_ by number; the toolbar reuses those actions, so the
 * menu has to be built first. A triggered action goes to the view, then to the frame, then to the
 * application, until one handles it. An application-wide event filter keeps the lock-key panes
 * current and suppresses tooltips of commands that have no tooltip text.
 */
#include "app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <array>

#include "app/ChildView.h"
#include "app/CommandIds.h"
#include "app/LockKeys.h"
#include "app/MenuLayout.h"
#include "app/QtText.h"
#include "app/ScreenPlacement.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

// The commands the frame carries out itself; CreateMenu makes the same two checkable.
constexpr std::array<CommandEntry<CMainFrame>, 2> kCommandTable{{
    {kCmdViewToolbar, &CMainFrame::OnViewToolbar},
    {kCmdViewStatusBar, &CMainFrame::OnViewStatusBar},
}};

// Size of one picture in the toolbar strip, also used as the icon size, so the pictures are shown
// unscaled.
constexpr int kToolbarImageWidth = 16;
constexpr int kToolbarImageHeight = 15;

// Buttons without a tooltip text of their own show none (Qt would show the
// menu text); the filter drops their tooltip events.
bool ShowsTooltip(const QObject* button) {
  const auto* toolButton = qobject_cast<const QToolButton*>(button);
  return toolButton == nullptr || toolButton->defaultAction() == nullptr ||
         !toolButton->defaultAction()->property("noTooltip").toBool();
}

}  // namespace

// The application target is held by reference and must outlive the frame. The view exists before
// the menu because OnCommand offers it each command first.
CMainFrame::CMainFrame(CommandTarget& application) : application_(application) {
  setObjectName(QStringLiteral("107"));
  setWindowTitle(ToQString(LoadResString(IDR_MAINFRAME)));
  view_ = new CChildView(this);
  setCentralWidget(view_);
  CreateMenu();
  CreateToolBar();
  CreateStatusBar();
  // Lock keys can change in any window of the tool, and the toolbar's
  // tooltips are filtered on their way to the buttons.
  qApp->installEventFilter(this);
}

// Ends the filtering before the members that eventFilter uses are destroyed. This needs qApp, so
// the frame has to go before the application object does.
CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
}

// An item with number 0 is a separator. The number is the key in actions_, so if two items shared
// one, Action would find only the later.
void CMainFrame::CreateMenu() {
  for (const MenuDefinition& menuDefinition : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(ToQString(menuDefinition.title));
    for (const MenuItem& item : menuDefinition.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      auto* action = new QAction(ToQString(item.text), this);
      action->setObjectName(QString::number(item.id));
      action->setData(item.id);
      action->setStatusTip(ToQString(CommandPrompt(item.id)));
      const std::wstring tooltip = CommandTooltip(item.id);
      action->setToolTip(ToQString(tooltip));
      action->setProperty("noTooltip", tooltip.empty());
      // The handler captures this copy by value, as it runs long after the loop's item reference
      // has ended.
      const unsigned id = item.id;
      connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
      menu->addAction(action);
      actions_[id] = action;
    }
    // Refreshes the check marks just before a menu opens, so they match the bars however those
    // were shown or hidden.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateViewChecks);
  }
  // at() throws if the menu tables lack either command, so both must stay in the menu.
  for (unsigned id : {kCmdViewToolbar, kCmdViewStatusBar}) {
    actions_.at(id)->setCheckable(true);
  }
}

void CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("ToolBar107"));
  toolBar_->setWindowTitle(QStringLiteral("Standard"));
  toolBar_->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The bar's own menu would offer to hide it behind the View menu's back.
  toolBar_->toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::NoContextMenu);

  const QPixmap strip(QStringLiteral(":/tavio/toolbar.png"));
  // Counts pictures, not entries: separators take none. For a button, a separator and a button,
  // the second button gets image 1, cut from x = 16. The strip must therefore hold its pictures in
  // ToolbarButtons order.
  int image = 0;
  for (unsigned id : ToolbarButtons()) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    // Each toolbar command must also be in the menu, or at() throws here.
    QAction* action = actions_.at(id);
    action->setIcon(
        QIcon(strip.copy(image * kToolbarImageWidth, 0, kToolbarImageWidth, kToolbarImageHeight)));
    // The pictures belong to the toolbar; the menu shows texts only.
    action->setIconVisibleInMenu(false);
    ++image;
    toolBar_->addAction(action);
  }
  addToolBar(Qt::TopToolBarArea, toolBar_);
  connect(toolBar_, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateViewChecks);
}

// The pane is created on first use, so it takes no room until there is a notice. As a permanent
// widget it is not covered by the command prompts.
void CMainFrame::ShowNotice(const QString& text) {
  if (noticePane_ == nullptr) {
    noticePane_ = new QLabel(statusBar());
    noticePane_->setObjectName(QStringLiteral("Notice"));
    statusBar()->addPermanentWidget(noticePane_);
  }
  noticePane_->setText(text);
}

void CMainFrame::ShowModuleIdentity(const QString& text) {
  if (modulePane_ == nullptr) {
    modulePane_ = new QLabel(statusBar());
    modulePane_->setObjectName(QStringLiteral("ModuleIdentity"));
    statusBar()->addPermanentWidget(modulePane_);
  }
  modulePane_->setText(text);
  // Unlike the notice pane, this one disappears when its text is empty.
  modulePane_->setVisible(!text.isEmpty());
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  // The idle text; prompts cover it while the mouse is on a command.
  promptPane_ = new QLabel(ToQString(LoadResString(AFX_IDS_IDLEMESSAGE)), bar);
  promptPane_->setObjectName(QStringLiteral("57345"));
  // The stretch of 1 gives this pane the width the other panes leave free.
  bar->addWidget(promptPane_, 1);
  for (unsigned id : {kIndicatorCaps, kIndicatorNum, kIndicatorScroll}) {
    const QString text = ToQString(LoadResString(id));
    auto* pane = new QLabel(bar);
    pane->setObjectName(QString::number(id));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // Keeps the text on the label itself, because UpdateIndicators blanks the label while the key
    // is off.
    pane->setProperty("indicatorText", text);
    // Wide enough for the text plus 8 pixels, so the pane does not shrink when its text is
    // cleared.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
    bar->addPermanentWidget(pane);
    indicators_[id] = pane;
  }
  // Has to follow the loop: it looks up all three panes with at().
  UpdateIndicators();
}

void CMainFrame::UpdateIndicators() {
  const std::optional<LockKeyState> state = QueryLockKeys();
  const std::pair<unsigned, bool> panes[] = {
      {kIndicatorCaps, state && state->capsLock},
      {kIndicatorNum, state && state->numLock},
      {kIndicatorScroll, state && state->scrollLock},
  };
  for (const auto& [id, on] : panes) {
    QLabel* pane = indicators_.at(id);
    // Where the platform cannot tell, the panes would only mislead.
    pane->setVisible(state.has_value());
    pane->setText(on ? pane->property("indicatorText").toString() : QString());
  }
}

// Returns null for a number that is not in the menu; EnableDeviceCommands relies on this to skip
// such commands.
QAction* CMainFrame::Action(unsigned id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QLabel* CMainFrame::IndicatorPane(unsigned id) const {
  const auto it = indicators_.find(id);
  return it == indicators_.end() ? nullptr : it->second;
}

// The first target that reports the command as handled ends the search. The application comes last
// and its answer is not used, so a command nobody handles is dropped silently.
void CMainFrame::OnCommand(unsigned id) {
  if (view_->OnCmdMsg(id) || OnCmdMsg(id)) {
    return;
  }
  application_.OnCmdMsg(id);
}

bool CMainFrame::OnCmdMsg(unsigned id) {
  return DispatchCommand<CMainFrame>(*this, kCommandTable, id);
}

// Looks only in the frame's own table; commands of the view or the application are not counted.
bool CMainFrame::HandlesCommand(unsigned id) {
  return TableHandles<CMainFrame>(kCommandTable, id);
}

void CMainFrame::OnViewToolbar() {
  toolBar_->setVisible(!toolBar_->isVisible());
  UpdateViewChecks();
}

void CMainFrame::OnViewStatusBar() {
  statusBar()->setVisible(!statusBar()->isVisible());
  UpdateViewChecks();
}

// A checkable action flips its own mark when triggered, so the mark is set again from the bar's
// real state. setChecked does not emit triggered, so this cannot run the command again.
void CMainFrame::UpdateViewChecks() {
  // While the window itself is hidden its bars count by their own setting.
  actions_.at(kCmdViewToolbar)->setChecked(!toolBar_->isHidden());
  actions_.at(kCmdViewStatusBar)->setChecked(!statusBar()->isHidden());
}

// Half the screen in each direction, but at least 800 by 600, offset by half the window's own
// size. A 1920 by 1080 screen gives 960 by 600 at (480, 300). On 1024 by 768 the result is 800 by
// 600 at (400, 300), which reaches past the screen, so the caller has to fit it in.
QRect CMainFrame::StartGeometry(const QSize& screen) {
  const int height = std::max(screen.height() / 2, 600);
  const int width = std::max(screen.width() / 2, 800);
  return {width / 2, height / 2, width, height};
}

void CMainFrame::ApplyStartGeometry() {
  // The rule is for the outer frame, on the screen less its task bars and
  // panels; on a small screen the frame is kept inside it.
  const QRect available = AvailableArea(this);
  if (available.isEmpty()) {
    return;
  }
  // StartGeometry counts from (0, 0), so its result is shifted to where the available area begins,
  // for example down by the height of a panel at the top.
  PlaceWindow(*this, StartGeometry(available.size()).translated(available.topLeft()), available);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Without a mayCloseNow_ callback the window may close at any time; a callback that returns
  // false keeps it open.
  if (mayCloseNow_ && !mayCloseNow_()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) {
    // Ends the event loop explicitly, so the program does not depend on this being the last open
    // window.
    QCoreApplication::quit();
  }
}

// The frame takes no keyboard input itself and passes the focus on to the view.
void CMainFrame::focusInEvent(QFocusEvent*) {
  view_->setFocus();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      if (!ShowsTooltip(watched)) {
        // Returning true stops the event here, before the button can show the menu text as its
        // tooltip.
        return true;
      }
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // A key event reaches the window first, then each widget on its way: refresh once.
      if (watched->isWindowType()) {
        UpdateIndicators();
      }
      break;
    case QEvent::ApplicationStateChange:
      // A lock key may have been pressed while another program had the keyboard, and no key event
      // arrives here for that.
      UpdateIndicators();
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tavio
