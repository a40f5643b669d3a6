#pragma once

#include <QTranslator>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/AppEnvironment.h"
#include "app/CommandTarget.h"
#include "app/DesktopFrontEnd.h"
#include "app/FileDialogs.h"
#include "app/PortKeeper.h"
#include "app/ProvaSms.h"
#include "app/SessionEnd.h"
#include "config/ConfigDocument.h"
#include "link/Clock.h"
#include "operations/DeviceSession.h"
#include "registry/OpenRegistry.h"
#include "registry/RegistryJournalSink.h"

namespace tavio {

class CMainFrame;
class DeviceExchange;
class DeviceSession;
class Link;
class LinkTrace;
class CTraccia;
class CProgrammazioneSerie;
class CRegistroImpianti;
class CProvaSms;

// The application: its start-up, the main window, the configuration being
// worked on, and the handlers of every command of the tool's own. The port
// is kept by a PortKeeper, the end of the desktop session by a SessionEndHook.
class CTavioApp final : public CommandTarget {
 public:
  // Declares the taskbar identity. `link` is the serial link the tool talks
  // through; it must outlive the application object.
  CTavioApp(Link& link, AppEnvironment environment);
  ~CTavioApp() override;
  CTavioApp(const CTavioApp&) = delete;
  CTavioApp& operator=(const CTavioApp&) = delete;

  // Start-up: settings, main window, folders, port, new configuration.
  // False when the tool cannot run; ExitCode() then says with what code to end.
  bool InitInstance();
  int ExitCode() const { return exitCode_; }

  // The COM port in use (1 is COM1); the port keeper changes it.
  int PortNumber = 0;
  // The executable's folder, without a trailing separator.
  std::filesystem::path ProgramFolder;
  // The user's Documents folder, ending in a separator.
  std::wstring DocumentsFolder;
  // "Tavio" for an executable named tavio: the title's second half and the
  // caption of most messages.
  std::wstring ProgramName;
  // The file that Save writes to; empty until Open or Save As succeeds.
  const std::filesystem::path& CurrentFileName() const { return document_.CurrentFileName(); }

  ConfigDocument& Document() { return document_; }
  DesktopFrontEnd& Front() { return frontEnd_; }
  Link& SerialLink() { return link_; }
  // Exist from start-up on.
  DeviceSession* Session() const { return session_.get(); }
  DeviceExchange* Exchange() const;
  CMainFrame* MainWindow() const { return mainFrame_.get(); }

  bool OnCmdMsg(unsigned id) override;
  static bool HandlesCommand(unsigned id);

  // File menu.
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  void OnSelectSerialPort();
  // Closes the main window, which ends the program; while a device operation
  // runs, the end waits for the operation's end.
  void OnAppExit();
  // Refuses the end of the desktop session while a device operation runs;
  // exists from start-up on.
  const SessionEndHook& SessionEnd() const { return *sessionEndHook_; }
  // Parametri menu.
  void OnEditConfiguration();
  // Comunicazione menu: the device operations.
  void OnReadConfiguration();
  void OnReadLog();
  void OnDeviceInfo();
  void OnTestMode();
  void OnSendConfiguration();
  void OnFactoryDefaults();
  void OnClearLog();
  void OnFirmwareUpdate();
  // "Programmazione in serie ...": the provisioning station's window. While
  // the station runs, the device commands are disabled and the port in use,
  // when the station takes it, is handed over and taken back at its end.
  void OnProvisioningStation();
  CProgrammazioneSerie* StationWindow() const { return stationWindow_.get(); }
  // "Prova SMS ...": the over-the-air check of the unit on the port in use,
  // from a GSM modem on a port of its own, the one flow tavio-cli sms-test
  // runs too (operations/UnitSmsTest.h). While it runs, the device commands
  // are disabled; its wait runs on a thread of its own, so that the window
  // can stop it.
  void OnSmsTest();
  CProvaSms* SmsTestWindow() const { return smsTestWindow_.get(); }
  // How the modem's link is opened, for "Prova SMS ..." and the station.
  void SetModemLinkOpener(ModemLinkOpener opener) { modemLinkOpener_ = std::move(opener); }
  // ? menu.
  void OnAppAbout();
  // The safety net: "Apri copia di sicurezza ..." (File), "Copia di
  // sicurezza prima di scrivere" and "Mostra le modifiche prima di inviare"
  // (Parametri, each checked while on, each apart from the other).
  void OnFileOpenBackup();
  void OnBackupBeforeWrite();
  bool BackupBeforeWrite() const { return backupBeforeWrite_; }
  void OnReviewBeforeSend();
  bool ReviewBeforeSend() const { return reviewBeforeSend_; }
  // "Identifica il modulo (IMEI) all'invio" (Comunicazione, checked while
  // on, off by default): the send also asks the module its IMEI and its
  // SIM's IMSI, shown in the status bar once it ends.
  void OnIdentifyModuleOnSend();
  bool IdentifyModuleOnSend() const { return identifyModuleOnSend_; }
  // Visualizza menu: the communication trace window.
  void OnViewTrace();
  CTraccia* TraceWindow() const { return traceWindow_.get(); }
  FileDialogFolder& FileDialogs() { return fileDialogs_; }
  // The fleet registry: "Registro impianti ..." (Visualizza) opens its
  // window, disabled while the registry is off; "Registro ..." (Parametri)
  // chooses where it is ("registro" in the settings). A new place is taken
  // by the window's next opening.
  void OnRegistryWindow();
  void OnRegistrySettings();
  void PrepareJournalRegistry();
  CRegistroImpianti* RegistryWindow() const { return registryWindow_.get(); }

 private:
  void InstallItalianTranslation();
  void SetWindowIcons();
  void UpdateTitle();
  // Runs the open or save dialog; the chosen path, or nothing on cancel.
  std::optional<std::filesystem::path> AskFileName(bool forSaving);
  // Opens a configuration file; on failure says why.
  void OpenDocument(const std::filesystem::path& path);
  // A file command's failure, with caption "Attenzione ".
  void ShowFileMessage(const std::wstring& text);
  // Runs one device operation and appends its line to the journal.
  void RunDeviceOperation(std::wstring_view journalName, const std::function<Outcome()>& operation);
  // Whether the main window may close now; if not, it closes when the
  // running device operation ends.
  bool MayCloseNow();
  // A question of the tool's, No by default: true on Yes.
  bool AskYesNo(std::wstring_view question);
  void DeviceOperationChanged(bool running);
  bool StationStarting(std::span<const int> ports);
  void StationEnded();
  void UpdateRegistryCommand();
  void RunSmsTest(CProvaSms& window);

  Link& link_;
  AppEnvironment environment_;
  // Shared by every file dialog of the tool: Open, Save As, the trace's and
  // the test mode's saves.
  FileDialogFolder fileDialogs_;
  DesktopFrontEnd frontEnd_;
  PortKeeper portKeeper_;
  SteadyClock clock_;
  ConfigDocument document_;
  QTranslator qtTranslator_;
  // The exchange with the device and the buffers that live for the whole run.
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<CMainFrame> mainFrame_;
  std::unique_ptr<CTraccia> traceWindow_;
  std::unique_ptr<CProgrammazioneSerie> stationWindow_;
  std::unique_ptr<CRegistroImpianti> registryWindow_;
  std::unique_ptr<CProvaSms> smsTestWindow_;
  RegistryPasswordPrompt registryPassword_;
  ModemLinkOpener modemLinkOpener_;
  bool smsTestRunning_ = false;
  bool stationRunning_ = false;
  std::unique_ptr<LinkTrace> linkTrace_;
  std::unique_ptr<SessionEndHook> sessionEndHook_;
  int exitCode_ = 0;
  bool closeHeld_ = false;  // a close request waits for the running operation
  bool backupBeforeWrite_ = true;
  bool reviewBeforeSend_ = true;
  bool identifyModuleOnSend_ = false;
  // The operator has been told this run that the journal cannot be written.
  bool journalFailureTold_ = false;
  // The fleet registry the single-unit operations' records go to, and the
  // setting it was opened for.
  JournalRegistry journalRegistry_;
  std::optional<std::wstring> journalRegistryPlace_;
  std::chrono::steady_clock::time_point journalRegistryTried_;
  bool registryTroubleTold_ = false;
};

}  // namespace tavio
