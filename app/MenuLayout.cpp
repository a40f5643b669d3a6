#include "app/MenuLayout.h"

#include <array>

#include "app/CommandIds.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

constexpr MenuItem kSeparator{L"", 0};

constexpr std::array kFileMenu{
    MenuItem{L"&Nuovo", kCmdFileNew},
    MenuItem{L"&Apri ...", kCmdFileOpen},
    MenuItem{L"Apri copia di si&curezza ...", kCmdOpenBackup},
    MenuItem{L"&Salva", kCmdFileSave},
    MenuItem{L"Salva con no&me ...", kCmdFileSaveAs},
    kSeparator,
    MenuItem{L"&Impostazione porta seriale ...", kCmdSelectSerialPort},
    kSeparator,
    MenuItem{L"&Esci", kCmdAppExit},
};

constexpr std::array kParametersMenu{
    MenuItem{L"Dati configurazione ...", kCmdEditConfiguration},
    MenuItem{L"Copia di sicurezza prima di scrivere", kCmdBackupBeforeWrite},
    MenuItem{L"Mostra le modifiche prima di inviare", kCmdReviewBeforeSend},
    MenuItem{L"&Registro ...", kCmdRegistrySettings},
};

constexpr std::array kCommunicationMenu{
    MenuItem{L"Lettura dati &configurazione ...", kCmdReadConfiguration},
    MenuItem{L"Lettura &log ...", kCmdReadLog},
    MenuItem{L"Lettura informazioni &Tavio ...", kCmdDeviceInfo},
    kSeparator,
    MenuItem{L"&Modalità di test ...", kCmdTestMode},
    MenuItem{L"Prova &SMS ...", kCmdSmsTest},
    kSeparator,
    MenuItem{L"In&vio dati configurazione", kCmdSendConfiguration},
    MenuItem{L"&Identifica il modulo (IMEI) all'invio", kCmdIdentifyModuleOnSend},
    kSeparator,
    MenuItem{L"Dati defaul&t ...", kCmdFactoryDefaults},
    MenuItem{L"A&zzera log", kCmdClearLog},
    MenuItem{L"Aggiornamento firmware ...", kCmdFirmwareUpdate},
    kSeparator,
    MenuItem{L"&Programmazione in serie ...", kCmdProvisioningStation},
};

constexpr std::array kViewMenu{
    MenuItem{L"&Barra degli strumenti", kCmdViewToolbar},
    MenuItem{L"&Barra di stato", kCmdViewStatusBar},
    MenuItem{L"Traccia comunicazione", kCmdViewTrace},
    MenuItem{L"Re&gistro impianti ...", kCmdRegistryWindow},
};

constexpr std::array kHelpMenu{
    MenuItem{L"&Informazioni su Tavio...", kCmdAppAbout},
};

// Each definition holds a span over one of the arrays above, not a copy, so those arrays need
// static storage. Their lengths are deduced, and an added item needs no count changed.
constexpr std::array kMainMenu{
    MenuDefinition{L"&File", kFileMenu},
    MenuDefinition{L"&Parametri", kParametersMenu},
    MenuDefinition{L"&Comunicazione", kCommunicationMenu},
    MenuDefinition{L"&Visualizza", kViewMenu},
    MenuDefinition{L"&?", kHelpMenu},
};

// Position decides the picture, so reordering the buttons means reordering the strip too. The size
// of 5 counts the separator; an entry left out would be filled with 0 and show as a separator at
// the end.
constexpr std::array<unsigned, 5> kToolbarButtons{kCmdReadConfiguration, kCmdSendConfiguration,
                                                  kCmdTestMode, 0, kCmdAppAbout};

}  // namespace

std::span<const MenuDefinition> MainMenu() {
  return kMainMenu;
}

std::span<const unsigned> ToolbarButtons() {
  return kToolbarButtons;
}

std::wstring CommandPrompt(unsigned id) {
  const std::wstring text = LoadResString(id);
  // Without a newline find gives npos, and substr then returns the whole string. "Opens a
  // file\nOpen" gives "Opens a file".
  return text.substr(0, text.find(L'\n'));
}

std::wstring CommandTooltip(unsigned id) {
  const std::wstring text = LoadResString(id);
  const auto newline = text.find(L'\n');
  // The npos test is needed because npos + 1 wraps to 0, which would turn the whole prompt into a
  // tooltip. "Opens a file\nOpen" gives "Open"; a newline at the very end gives an empty tooltip.
  return newline == std::wstring::npos ? std::wstring() : text.substr(newline + 1);
}

}  // namespace tavio
