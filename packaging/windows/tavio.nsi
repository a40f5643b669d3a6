; The Windows installer of Tavio, built by scripts/package --windows:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.11 -DSTAGE=<installed tree>
;            -DFILES=<uninstall list> -DICON=<tavio.ico> -DOUTFILE=<setup.exe>
;            -DSHORTCUT_ID=<tavio-shortcut-id.exe> tavio.nsi
; A silent install (/S) adds the desktop shortcut when given /DESKTOP.
; Installs for the current user, without administrator rights, so that the
; technician can put new firmware files into the program folder.
; A 64-bit installer for a 64-bit program (it also runs where Windows, or Wine,
; has no 32-bit layer).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavio"
; Held by a running tavio.exe (app/RunningMark.h).
!define RUNNING_MUTEX "Melk.Tavio.01_11.InEsecuzione"
; The id tavio.exe declares for its windows (app/TaskbarIdentity.h): a
; shortcut that carries it is the same taskbar button as the running tool.
!define APP_ID "Melk.Tavio.01_11"
; The Start-menu link that opens the program folder, where the firmware files go.
!define FIRMWARE_LINK "$SMPROGRAMS\Tavio - Cartella firmware.lnk"

Name "Tavio ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavio"
; A new version goes where the last one was.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tavio ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TITLE "Installazione di Tavio completata"
!define MUI_FINISHPAGE_TEXT "Tavio è installato in:$\r$\n$INSTDIR$\r$\n$\r$\nPer aggiornare il firmware del dispositivo copiate in questa cartella i cinque file unit_f.pyo, unit_io.pyo, unit_sms.pyo, unit_gsm.pyo e unit_run.pyo (nel menu Start la apre $\"Tavio - Cartella firmware$\"), poi usate Comunicazione > Aggiornamento firmware."
!define MUI_FINISHPAGE_RUN "$INSTDIR\tavio.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Avvia Tavio"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEGGIMI-firmware.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Leggi dove vanno i file del firmware"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductName" "Tavio"
VIAddVersionKey /LANG=${LANG_ITALIAN} "CompanyName" "Melk"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileDescription" "Installazione di Tavio ${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "LegalCopyright" "© Melk"

; Waits while Tavio runs: its files cannot be replaced or removed meanwhile.
; A silent run does not wait and ends with an error instead.
!macro WAIT_WHILE_RUNNING
  retry:
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Tavio è in esecuzione.$\r$\n$\r$\nChiudete Tavio, poi premete Riprova per continuare, oppure Annulla per uscire." /SD IDCANCEL IDRETRY retry
    Abort
  ${EndIf}
!macroend

; Gives a shortcut the id through the helper the installer carries (stock NSIS
; cannot). A shortcut without it still starts Tavio, on a taskbar button of its
; own: the installation goes on and the log says so.
!macro GIVE_APP_ID LINK
  nsExec::ExecToLog '"$PLUGINSDIR\tavio-shortcut-id.exe" "${APP_ID}" "${LINK}"'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Il collegamento ${LINK} avvia Tavio, ma sulla barra delle applicazioni avrà un pulsante a parte ($0)."
  ${EndIf}
!macroend

Function un.onInit
  !insertmacro WAIT_WHILE_RUNNING
FunctionEnd

Section "Tavio" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\Disinstalla Tavio.exe"
  CreateShortCut "$SMPROGRAMS\Tavio.lnk" "$INSTDIR\tavio.exe" "" "$INSTDIR\tavio.exe" 0
  InitPluginsDir
  File "/oname=$PLUGINSDIR\tavio-shortcut-id.exe" "${SHORTCUT_ID}"
  !insertmacro GIVE_APP_ID "$SMPROGRAMS\Tavio.lnk"
  CreateShortCut "${FIRMWARE_LINK}" "$INSTDIR" "" "$WINDIR\explorer.exe" 0

  ; "Installazione applicazioni", for this user.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavio"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Melk"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavio.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Disinstalla Tavio.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Disinstalla Tavio.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section /o "Collegamento sul desktop" SecDesktop
  SetShellVarContext current
  CreateShortCut "$DESKTOP\Tavio.lnk" "$INSTDIR\tavio.exe" "" "$INSTDIR\tavio.exe" 0
  !insertmacro GIVE_APP_ID "$DESKTOP\Tavio.lnk"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Il programma Tavio e tavio-cli."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "Un collegamento a Tavio sul desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; The Qt runtime that Tavio uses needs Windows 10.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "Tavio richiede Windows 10 o successivo." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro WAIT_WHILE_RUNNING
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Exactly the files installed: firmware files put into the folder stay,
  ; and with them the folder.
  !include "${FILES}"
  Delete "$INSTDIR\Disinstalla Tavio.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Tavio.lnk"
  Delete "${FIRMWARE_LINK}"
  Delete "$DESKTOP\Tavio.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
