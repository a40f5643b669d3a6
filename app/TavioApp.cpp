#include "app/TavioApp.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <array>
#include <chrono>

#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/DeviceCommands.h"
#include "app/FileDialogs.h"
#include "app/MainFrame.h"
#include "app/MenuLayout.h"
#include "app/PSerialDlg.h"
#include "app/ParametriRegistro.h"
#include "app/ProgramName.h"
#include "app/ProgrammazioneSerie.h"
#include "app/ProvaSms.h"
#include "app/QtText.h"
#include "app/RegistroImpianti.h"
#include "app/ScreenPlacement.h"
#include "app/SessionEnd.h"
#include "app/TaskbarIdentity.h"
#include "app/Traccia.h"
#include "base/CodePage.h"
#include "base/PathText.h"
#include "base/UserName.h"
#include "config/ToolSettings.h"
#include "link/LineSpeed.h"
#include "link/Link.h"
#include "link/LinkTrace.h"
#include "link/SerialLink.h"
#include "operations/CommandLog.h"
#include "operations/DeviceExchange.h"
#include "operations/DeviceInfo.h"
#include "operations/DeviceSession.h"
#include "operations/FactoryDefaults.h"
#include "operations/FirmwareFiles.h"
#include "operations/FirmwareUpdate.h"
#include "operations/JournaledOperation.h"
#include "operations/ModuleIdentityQuery.h"
#include "operations/ReadConfig.h"
#include "operations/SafetyNet.h"
#include "operations/SendConfig.h"
#include "operations/TestMode.h"
#include "operations/UnitSmsTest.h"
#include "res/StringTable.h"
#include "sms/SmsModemOpening.h"

namespace tavio {
namespace {

constexpr std::array<CommandEntry<CTavioApp>, 25> kCommandTable{{
    {kCmdFileNew, &CTavioApp::OnFileNew},
    {kCmdFileOpen, &CTavioApp::OnFileOpen},
    {kCmdFileSave, &CTavioApp::OnFileSave},
    {kCmdFileSaveAs, &CTavioApp::OnFileSaveAs},
    {kCmdSelectSerialPort, &CTavioApp::OnSelectSerialPort},
    {kCmdAppExit, &CTavioApp::OnAppExit},
    {kCmdEditConfiguration, &CTavioApp::OnEditConfiguration},
    {kCmdReadConfiguration, &CTavioApp::OnReadConfiguration},
    {kCmdReadLog, &CTavioApp::OnReadLog},
    {kCmdDeviceInfo, &CTavioApp::OnDeviceInfo},
    {kCmdTestMode, &CTavioApp::OnTestMode},
    {kCmdSendConfiguration, &CTavioApp::OnSendConfiguration},
    {kCmdFactoryDefaults, &CTavioApp::OnFactoryDefaults},
    {kCmdClearLog, &CTavioApp::OnClearLog},
    {kCmdFirmwareUpdate, &CTavioApp::OnFirmwareUpdate},
    {kCmdAppAbout, &CTavioApp::OnAppAbout},
    {kCmdViewTrace, &CTavioApp::OnViewTrace},
    {kCmdOpenBackup, &CTavioApp::OnFileOpenBackup},
    {kCmdBackupBeforeWrite, &CTavioApp::OnBackupBeforeWrite},
    {kCmdReviewBeforeSend, &CTavioApp::OnReviewBeforeSend},
    {kCmdIdentifyModuleOnSend, &CTavioApp::OnIdentifyModuleOnSend},
    {kCmdProvisioningStation, &CTavioApp::OnProvisioningStation},
    {kCmdRegistryWindow, &CTavioApp::OnRegistryWindow},
    {kCmdRegistrySettings, &CTavioApp::OnRegistrySettings},
    {kCmdSmsTest, &CTavioApp::OnSmsTest},
}};

}  // namespace

CTavioApp::CTavioApp(Link& link, AppEnvironment environment)
    : link_(link),
      environment_(std::move(environment)),
      fileDialogs_(environment_.runFileDialog),
      portKeeper_(link_, frontEnd_, environment_.portScan, PortNumber),
      registryPassword_(DesktopRegistryPasswordPrompt()),
      modemLinkOpener_(SerialModemLinkOpener()) {
  DeclareTaskbarIdentity();
  QCoreApplication::setOrganizationName(QStringLiteral("Melk"));
  QCoreApplication::setApplicationName(ToQString(LoadResString(AFX_IDS_APP_TITLE)));
}

CTavioApp::~CTavioApp() {
  // A running station ends first (its slots stop after their running step);
  // the port is not taken back at the program's end.
  stationRunning_ = false;
  stationWindow_.reset();
  registryWindow_.reset();
  smsTestWindow_.reset();
  // The link outlives the application: it must stop writing into the window first.
  link_.SetTrace(nullptr);
  linkTrace_.reset();
  traceWindow_.reset();
  // The busy box may be a child of the main window: let it go first.
  frontEnd_.DestroyBusyBox();
  frontEnd_.SetOwner(BusyOwner::MainWindow, nullptr);
  frontEnd_.SetFileDialogs(nullptr);
  mainFrame_.reset();
  QCoreApplication::removeTranslator(&qtTranslator_);
}

bool CTavioApp::InitInstance() {
  InstallItalianTranslation();
  portKeeper_.ReadStoredPort();

  mainFrame_ = std::make_unique<CMainFrame>(*this);
  frontEnd_.SetOwner(BusyOwner::MainWindow, mainFrame_.get());
  SetWindowIcons();
  mainFrame_->ApplyStartGeometry();
  mainFrame_->show();
  // Painted at once, so that the start-up messages stand over a whole window.
  frontEnd_.PumpMessages();
  // The frame the window system draws around it stays on the screen too.
  KeepInsideOnceFramed(*mainFrame_);

  ProgramName = MakeProgramName(environment_.executable);
  ProgramFolder = ProgramFolderOf(environment_.executable);
  frontEnd_.SetProgramName(ProgramName);
  session_ = std::make_unique<DeviceSession>(link_, frontEnd_, clock_, ProgramName, ProgramFolder);
  // Where the program folder is root's (the Debian package), a technician
  // provides the firmware files in a folder of their own.
  if (const auto userFirmware = UserFirmwareFolder()) {
    session_->SetUserFirmwareFolder(*userFirmware);
  }
  // The trace runs from the start, so that it already holds what went wrong
  // when the operator opens it.
  traceWindow_ = std::make_unique<CTraccia>(frontEnd_, ProgramName, fileDialogs_);
  frontEnd_.SetFileDialogs(&fileDialogs_);
  linkTrace_ = std::make_unique<LinkTrace>(*traceWindow_, false);
  link_.SetTrace(linkTrace_.get());
  // While one device operation runs, the others are refused, visibly, and
  // the end of the program waits for it.
  frontEnd_.SetDeviceOperationHandler([this](bool running) { DeviceOperationChanged(running); });
  mainFrame_->SetCloseGuard([this] { return MayCloseNow(); });
  sessionEndHook_ = std::make_unique<SessionEndHook>(
      [this] { return session_->OperationRunning() || stationRunning_ || smsTestRunning_; });

  const std::optional<std::filesystem::path> documents = environment_.documentsFolder();
  if (!documents) {
    Exchange()->ShowMessageRes(IDS_ATTENZIONE, kMbIconError, LoadResString(IDS_ERRORE_DOCUMENTI));
    exitCode_ = 1;
    return false;
  }
  // With the platform's separators throughout: Qt hands out '/' on Windows too.
  DocumentsFolder = PathToWide(std::filesystem::path(*documents).make_preferred()) +
                    static_cast<wchar_t>(std::filesystem::path::preferred_separator);
  fileDialogs_.SetStartFolder(ToQString(DocumentsFolder));

  backupBeforeWrite_ = ReadBackupBeforeWriteSetting();
  QAction* backupItem = mainFrame_->Action(kCmdBackupBeforeWrite);
  backupItem->setCheckable(true);
  backupItem->setChecked(backupBeforeWrite_);
  reviewBeforeSend_ = ReadReviewBeforeSendSetting();
  QAction* reviewItem = mainFrame_->Action(kCmdReviewBeforeSend);
  reviewItem->setCheckable(true);
  reviewItem->setChecked(reviewBeforeSend_);
  UpdateRegistryCommand();
  identifyModuleOnSend_ = ReadIdentifyModuleOnSendSetting();
  QAction* identifyItem = mainFrame_->Action(kCmdIdentifyModuleOnSend);
  identifyItem->setCheckable(true);
  identifyItem->setChecked(identifyModuleOnSend_);

  portKeeper_.OpenAtStartUp(*Exchange());

  OnFileNew();
  return true;
}

void CTavioApp::InstallItalianTranslation() {
  // Qt's own buttons and texts (file dialogs, Yes/No) in Italian.
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  if (qtTranslator_.load(QStringLiteral("qtbase_it"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTranslator_);
  }
}

void CTavioApp::SetWindowIcons() {
  QIcon icon;
  for (int size : {16, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/tavio/tavio-%1.png").arg(size), QSize(size, size));
  }
  QApplication::setWindowIcon(icon);
  mainFrame_->setWindowIcon(icon);
}

bool CTavioApp::OnCmdMsg(unsigned id) {
  return DispatchCommand<CTavioApp>(*this, kCommandTable, id);
}

bool CTavioApp::HandlesCommand(unsigned id) {
  return TableHandles<CTavioApp>(kCommandTable, id);
}

void CTavioApp::UpdateTitle() {
  mainFrame_->SetTitle(ToQString(document_.Title(ProgramName)));
}

void CTavioApp::ShowFileMessage(const std::wstring& text) {
  Exchange()->ShowMessageRes(IDS_ATTENZIONE, kMbIconWarning, text);
}

std::optional<std::filesystem::path> CTavioApp::AskFileName(bool forSaving) {
  QFileDialog dialog(mainFrame_.get());
  fileDialogs_.StartIn(dialog);
  if (forSaving) {
    ConfigureSaveDialog(dialog);
  } else {
    ConfigureOpenDialog(dialog);
  }
  if (fileDialogs_.Run(dialog) != QDialog::Accepted) {
    return std::nullopt;
  }
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) {
    return std::nullopt;
  }
  return ToPath(files.front());
}

void CTavioApp::OnFileNew() {
  document_.New();
  UpdateTitle();
}

void CTavioApp::OnFileOpen() {
  if (const auto path = AskFileName(false)) {
    OpenDocument(*path);
  }
}

void CTavioApp::OpenDocument(const std::filesystem::path& path) {
  if (const auto message = document_.Open(path)) {
    ShowFileMessage(*message);
    return;
  }
  UpdateTitle();
}

void CTavioApp::OnFileSave() {
  if (!document_.HasFileName()) {
    OnFileSaveAs();
    return;
  }
  if (const auto message = document_.Save()) {
    ShowFileMessage(*message);
  }
}

void CTavioApp::OnFileSaveAs() {
  const auto path = AskFileName(true);
  if (!path) {
    return;
  }
  const auto message = document_.SaveAs(*path);
  // The document names the new file only when it was written.
  UpdateTitle();
  if (message) {
    ShowFileMessage(*message);
  }
}

DeviceExchange* CTavioApp::Exchange() const {
  return session_ ? &session_->Exchange() : nullptr;
}

void CTavioApp::OnSelectSerialPort() {
  if (session_->OperationRunning()) {
    return;  // reopening the port would cut a running operation off
  }
  CPSerialDlg dialog(PortNumber, *Exchange(), frontEnd_, environment_.portScan, &link_);
  dialog.m_portName = ComPortName(PortNumber >= 1 && PortNumber <= kMaxComPort ? PortNumber : 1);
  if (dialog.DoModal() != QDialog::Accepted) {
    return;
  }
  portKeeper_.Take(ComPortNumber(dialog.m_portName));
  // The port was closed and opened again: the unit behind it may be another.
  session_->Journal.ForgetUnit();
}

void CTavioApp::OnAppExit() {
  mainFrame_->close();
}

bool CTavioApp::MayCloseNow() {
  // Ending the program now would leave the operation half done (a device in
  // AT mode with its script stopped): the request waits for its end, and
  // every message of the operation is still shown.
  if (session_ && session_->OperationRunning()) {
    closeHeld_ = true;
    return false;
  }
  // The SMS test waits on a thread of its own: its wait ends at once, then
  // the program.
  if (smsTestRunning_) {
    closeHeld_ = true;
    smsTestWindow_->close();
    return false;
  }
  // The station's units end their running step first, recorded as they
  // end, then the program; unless the operator keeps the station running.
  if (stationRunning_) {
    if (closeHeld_ || !AskYesNo(kExitDuringStationQuestion)) {
      return false;  // already ending, or kept running
    }
    if (stationRunning_) {
      closeHeld_ = true;
      stationWindow_->OnStop();
      return false;
    }
    // The station ended while the question was asked.
  }
  return true;
}

bool CTavioApp::AskYesNo(std::wstring_view question) {
  return Exchange()->ShowMessage(kMbIconQuestion | kMbYesNo | kMbDefButton2, question) == kIdYes;
}

void CTavioApp::DeviceOperationChanged(bool running) {
  // Between the SMS test's readings the commands stay off: its wait follows.
  if (smsTestRunning_) {
    return;
  }
  EnableDeviceCommands(*mainFrame_, !running);
  BlockSessionEnd(*mainFrame_, running);
  if (!running && closeHeld_) {
    closeHeld_ = false;
    // Once the operation has returned to the event loop.
    QMetaObject::invokeMethod(mainFrame_.get(), &QWidget::close, Qt::QueuedConnection);
  }
}

void CTavioApp::OnProvisioningStation() {
  // Chosen during the start-up's own messages, before the Documents folder
  // is known: the station's files would land in the current folder.
  if (DocumentsFolder.empty()) {
    return;
  }
  if (!stationWindow_) {
    StationWindowHost host;
    host.portScan = environment_.portScan;
    host.documentsFolder = std::filesystem::path(DocumentsFolder);
    host.fileDialogs = &fileDialogs_;
    host.mainWindowPort = [this] { return PortNumber; };
    host.stationStarting = [this](std::span<const int> ports) { return StationStarting(ports); };
    host.stationEnded = [this] { StationEnded(); };
    host.askYesNo = [this](std::wstring_view question) { return AskYesNo(question); };
    host.openModemLink = [this](int port, std::wstring& failure) {
      return modemLinkOpener_(port, failure);
    };
    stationWindow_ = std::make_unique<CProgrammazioneSerie>(std::move(host));
  }
  stationWindow_->show();
  stationWindow_->raise();
  stationWindow_->activateWindow();
}

bool CTavioApp::StationStarting(std::span<const int> ports) {
  if (session_->OperationRunning() || stationRunning_ || smsTestRunning_) {
    return false;
  }
  stationRunning_ = true;
  EnableDeviceCommands(*mainFrame_, false);
  BlockSessionEnd(*mainFrame_, true);
  portKeeper_.Release(ports);
  return true;
}

void CTavioApp::StationEnded() {
  if (!stationRunning_) {
    return;
  }
  stationRunning_ = false;
  if (portKeeper_.Released()) {
    portKeeper_.Reclaim();
    // The unit behind the port is most likely another one now.
    session_->Journal.ForgetUnit();
  }
  EnableDeviceCommands(*mainFrame_, true);
  BlockSessionEnd(*mainFrame_, false);
  if (closeHeld_) {
    closeHeld_ = false;
    QMetaObject::invokeMethod(mainFrame_.get(), &QWidget::close, Qt::QueuedConnection);
  }
}

void CTavioApp::OnEditConfiguration() {
  frontEnd_.ShowConfigDialog(document_.Data);
}

// The device operations: each runs in the core, which shows its busy box,
// messages and result dialog through the front end and refuses to start
// while another one runs.
// Each appends one line to the journal in the Documents folder; those that
// overwrite the device keep its configuration ("Azzera log": its log) first
// while the item is on.
void CTavioApp::RunDeviceOperation(std::wstring_view journalName,
                                   const std::function<Outcome()>& operation) {
  const std::filesystem::path documents(DocumentsFolder);
  session_->ReviewBeforeSend = reviewBeforeSend_;
  PrepareJournalRegistry();
  const std::filesystem::path journalFile = JournalFileIn(documents);
  const JournaledOutcome result = RunJournaled(
      *session_,
      {.port = L"COM" + std::to_wstring(PortNumber),
       .backupFolder = backupBeforeWrite_ ? BackupFolderIn(documents) : std::filesystem::path(),
       .journalFile = journalFile},
      journalName, operation);
  // A journal that cannot be written does not stand in the operator's way:
  // its lines wait in the session for the next write that succeeds, and the
  // operator is told once a run.
  if (!result.journaled && !journalFailureTold_) {
    journalFailureTold_ = true;
    mainFrame_->ShowNotice(QStringLiteral("Registro operazioni non scritto"));
    Exchange()->ShowMessage(kMbIconWarning,
                            L"Impossibile scrivere il registro delle operazioni <" +
                                PathToWide(journalFile) +
                                L">.\nLe righe non scritte sono conservate e verranno aggiunte "
                                L"alla prossima scrittura riuscita.");
  }
}

// The registry is opened at the first operation, again when the setting
// names another place, and, while it cannot be reached, again a minute
// after the last try (its records wait in the outbox beside it meanwhile).
// A server may take seconds to answer or to give up: the opening runs off
// this thread with the windows served and the device commands held. The
// operator is told once a run that it cannot be reached; the operation goes on.
void CTavioApp::PrepareJournalRegistry() {
  const std::wstring place = ReadRegistrySetting();
  const bool reached = journalRegistry_.registry || !journalRegistry_.sink;
  const auto now = std::chrono::steady_clock::now();
  if (journalRegistryPlace_ == place &&
      (reached || now - journalRegistryTried_ < std::chrono::minutes(1))) {
    return;
  }
  session_->Journal.sink = nullptr;
  journalRegistry_ = {};
  // Told from whichever thread records: the notice is the main window's.
  const auto trouble = [this](const std::wstring& reason) {
    QMetaObject::invokeMethod(
        mainFrame_.get(),
        [this, text = ToQString(reason)] {
          if (!registryTroubleTold_) {
            registryTroubleTold_ = true;
            mainFrame_->ShowNotice(QStringLiteral("Registro impianti non raggiungibile: ") + text);
          }
        },
        Qt::QueuedConnection);
  };
  EnableDeviceCommands(*mainFrame_, false);
  RunServingWindows([&] {
    journalRegistry_ =
        OpenJournalRegistry(ParseRegistryLocation(place), DesktopRegistryPasswordPrompt(), trouble);
  });
  EnableDeviceCommands(*mainFrame_, true);
  journalRegistryPlace_ = place;
  journalRegistryTried_ = now;
  session_->Journal.sink = journalRegistry_.sink.get();
}

void CTavioApp::OnReadConfiguration() {
  RunDeviceOperation(kJournalReadConfig, [this] {
    return tavio::OnReadConfig(*session_, document_.Data, document_.Text);
  });
}

void CTavioApp::OnReadLog() {
  RunDeviceOperation(kJournalReadLog, [this] { return tavio::OnReadLog(*session_); });
}

void CTavioApp::OnDeviceInfo() {
  RunDeviceOperation(kJournalDeviceInfo, [this] { return tavio::OnDeviceInfo(*session_); });
}

void CTavioApp::OnTestMode() {
  RunDeviceOperation(kJournalTestMode, [this] { return tavio::OnTestMode(*session_); });
}

void CTavioApp::OnSendConfiguration() {
  // What an earlier send learnt may be of another unit.
  mainFrame_->ShowModuleIdentity({});
  std::optional<ModuleIdentity> module;
  RunDeviceOperation(kJournalSendConfig, [this, &module] {
    const SendConfigResult sent = tavio::OnSendConfig(*session_, document_.Data, document_.Text,
                                                      {.identifyModule = identifyModuleOnSend_});
    module = sent.module;
    return sent.outcome;
  });
  if (module) {
    mainFrame_->ShowModuleIdentity(ToQString(ModuleIdentityLine(*module)));
  }
}

void CTavioApp::OnFactoryDefaults() {
  RunDeviceOperation(kJournalFactoryDefaults,
                     [this] { return tavio::OnFactoryDefaults(*session_); });
}

void CTavioApp::OnClearLog() {
  RunDeviceOperation(kJournalClearLog, [this] { return tavio::OnClearLog(*session_); });
}

void CTavioApp::OnFirmwareUpdate() {
  RunDeviceOperation(kJournalFirmwareUpdate, [this] { return tavio::OnFirmwareUpdate(*session_); });
}

void CTavioApp::OnBackupBeforeWrite() {
  backupBeforeWrite_ = !backupBeforeWrite_;
  mainFrame_->Action(kCmdBackupBeforeWrite)->setChecked(backupBeforeWrite_);
  WriteBackupBeforeWriteSetting(backupBeforeWrite_);
}

void CTavioApp::OnReviewBeforeSend() {
  reviewBeforeSend_ = !reviewBeforeSend_;
  mainFrame_->Action(kCmdReviewBeforeSend)->setChecked(reviewBeforeSend_);
  WriteReviewBeforeSendSetting(reviewBeforeSend_);
}

void CTavioApp::OnIdentifyModuleOnSend() {
  identifyModuleOnSend_ = !identifyModuleOnSend_;
  mainFrame_->Action(kCmdIdentifyModuleOnSend)->setChecked(identifyModuleOnSend_);
  WriteIdentifyModuleOnSendSetting(identifyModuleOnSend_);
}

void CTavioApp::OnFileOpenBackup() {
  // File > Apri, starting in the backup folder, but the copy opens as a new
  // configuration: Save asks for a name, so no later save overwrites a copy.
  const std::filesystem::path folder = BackupFolderIn(std::filesystem::path(DocumentsFolder));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  QFileDialog dialog(mainFrame_.get());
  ConfigureOpenDialog(dialog);
  dialog.setDirectory(ToQString(PathToWide(folder)));
  if (environment_.runFileDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  if (const auto message = document_.OpenAsNew(ToPath(dialog.selectedFiles().front()))) {
    ShowFileMessage(*message);
    return;
  }
  UpdateTitle();
}

void CTavioApp::OnAppAbout() {
  CAboutDlg dialog;
  dialog.exec();
}

void CTavioApp::OnViewTrace() {
  traceWindow_->Open();
}

void CTavioApp::UpdateRegistryCommand() {
  const bool on = ParseRegistryLocation(ReadRegistrySetting()).kind != RegistryKind::Off;
  QAction* item = mainFrame_->Action(kCmdRegistryWindow);
  item->setEnabled(on);
  item->setStatusTip(
      on ? ToQString(CommandPrompt(kCmdRegistryWindow))
         : QStringLiteral("Il registro impianti è disattivato (Parametri > Registro ...)"));
}

void CTavioApp::OnRegistryWindow() {
  const RegistryLocation location = ParseRegistryLocation(ReadRegistrySetting());
  if (location.kind == RegistryKind::Off) {
    return;
  }
  if (!registryWindow_) {
    RegistryWindowHost host;
    host.location = location;
    host.askPassword = registryPassword_;
    host.fileDialogs = &fileDialogs_;
    host.userName = SystemUserName();
    host.openAsNewConfiguration = [this](std::string_view bytes, std::wstring_view origin) {
      auto failure = document_.OpenTextAsNew(bytes, origin);
      if (!failure) {
        UpdateTitle();
      }
      return failure;
    };
    registryWindow_ = std::make_unique<CRegistroImpianti>(std::move(host));
    // In the middle of the main window's screen, no larger than it.
    const QRect available = AvailableArea(mainFrame_.get());
    QRect frame(QPoint(), registryWindow_->size());
    frame.moveCenter(available.center());
    PlaceWindow(*registryWindow_, frame, available);
    registryWindow_->show();
    KeepInsideOnceFramed(*registryWindow_);
  }
  registryWindow_->show();
  registryWindow_->raise();
  registryWindow_->activateWindow();
}

void CTavioApp::OnRegistrySettings() {
  const std::wstring stored = ReadRegistrySetting();
  CParametriRegistro dialog(stored, mainFrame_.get());
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const std::wstring location = dialog.Location();
  if (location == stored) {
    return;
  }
  if (!WriteRegistrySetting(location)) {
    ShowFileMessage(L"Impossibile memorizzare il registro scelto nelle impostazioni.");
    return;
  }
  // The window holds the registry it was opened on: the next opening takes the new one.
  registryWindow_.reset();
  UpdateRegistryCommand();
}

void CTavioApp::OnSmsTest() {
  if (DocumentsFolder.empty()) {
    return;  // before start-up has found where the journal goes
  }
  if (!smsTestWindow_) {
    ProvaSmsHost host;
    host.portScan = environment_.portScan;
    host.unitPort = [this] { return PortNumber; };
    host.runTest = [this](CProvaSms& window) { RunSmsTest(window); };
    smsTestWindow_ = std::make_unique<CProvaSms>(std::move(host));
  }
  smsTestWindow_->show();
  smsTestWindow_->raise();
  smsTestWindow_->activateWindow();
}

void CTavioApp::RunSmsTest(CProvaSms& window) {
  if (session_->OperationRunning() || stationRunning_ || smsTestRunning_) {
    return;
  }
  const SmsModemSetting choices = window.Choices();
  WriteSmsModemSetting(choices);
  window.Begin();
  smsTestRunning_ = true;
  EnableDeviceCommands(*mainFrame_, false);
  BlockSessionEnd(*mainFrame_, true);

  // The modem first: one that is not ready is told before the unit is
  // touched. Its replies may take seconds each: off this thread.
  const std::wstring modemPort = L"COM" + std::to_wstring(choices.port);
  std::wstring openFailure;
  std::optional<OpenedSmsModem> opened;
  RunServingWindows([&] {
    if (std::unique_ptr<Link> link = modemLinkOpener_(choices.port, openFailure)) {
      opened =
          PrepareSmsModem(modemPort, std::move(link),
                          {.serviceCentre = choices.serviceCentre, .ownNumber = choices.ownNumber});
    }
  });
  if (!opened) {
    std::vector<std::wstring> lines{ModemOpenFailureText(modemPort)};
    if (!openFailure.empty()) {
      lines.push_back(openFailure);
    }
    window.ShowRefusal(lines);
  } else if (!opened->state.Ready()) {
    window.ShowRefusal(ModemNotReadyLines(*opened));
  } else {
    const SmsModemState& state = opened->state;
    window.ShowLine(L"Modem su " + modemPort + L": numero " + state.ownNumber +
                    L", centro servizi " + state.serviceCentre +
                    (state.roaming ? L" (in roaming)" : L""));
    UnitSmsTestResult result;
    RunDeviceOperation(kJournalSmsTest, [&] {
      result = RunUnitSmsTest(*session_, *opened->modem, state.ownNumber,
                              {.timeout = std::chrono::seconds(choices.timeoutSeconds)},
                              &window.Observer(), &window.StopRequested(),
                              [](const std::function<SmsCheckOutcome()>& check) {
                                SmsCheckOutcome outcome;
                                RunServingWindows([&] { outcome = check(); });
                                return outcome;
                              });
      if (result.reading != Outcome::Done) {
        return result.reading;
      }
      return result.Ok() ? Outcome::Done : Outcome::Failed;
    });
    // What the check's thread posted comes first.
    QCoreApplication::sendPostedEvents(&window);
    if (result.reading == Outcome::Done) {
      window.ShowVerdict(
          result.verdict + (result.check.verdict == SmsCheckVerdict::NotSent
                                ? std::wstring()
                                : L" (" + SmsSecondsText(result.check.seconds) + L")"),
          result.Ok());
    } else {
      window.ShowVerdict(L"Prova SMS: lettura del Tavio non riuscita", false);
    }
  }
  opened.reset();  // the modem's port is closed once the test has ended
  window.End();
  smsTestRunning_ = false;
  // The commands back on, and a close held meanwhile goes ahead.
  DeviceOperationChanged(false);
}

}  // namespace tavio
