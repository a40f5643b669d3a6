/*
 * Gives each step of a unit the Italian text shown to the operator. The switch has no default:
 * Stopped leaves it by `break` and shares the final return, so a value outside the enumeration
 * also reads as "Fermo" and the function returns a text on every path.
 */
#include "station/StationProgress.h"

namespace tavio {

std::wstring_view StationStepName(StationStep step) {
  switch (step) {
    case StationStep::WaitDevice:
      return L"Attesa Tavio";
    case StationStep::Identify:
      return L"Identificazione";
    case StationStep::ChooseRow:
      return L"Scelta riga";
    case StationStep::Backup:
      return L"Copia di sicurezza";
    case StationStep::Firmware:
      return L"Aggiornamento firmware";
    case StationStep::Send:
      return L"Invio configurazione";
    case StationStep::ReadBack:
      return L"Rilettura";
    case StationStep::Signal:
      return L"Misura segnale";
    case StationStep::SmsCheck:
      return L"Prova SMS";
    case StationStep::Record:
      return L"Registrazione";
    case StationStep::WaitUnplug:
      return L"Attesa scollegamento";
    case StationStep::NoRow:
      return L"Nessuna riga da programmare: scollegare";
    case StationStep::Stopped:
      break;
  }
  return L"Fermo";
}

}  // namespace tavio
