/*
 * Keeps the interface texts in a table built at compile time and finds one by its number with a
 * binary search. The table holds views of string literals, so the copy that the lookup returns is
 * the caller's own. The search needs the numbers in ascending order, and a compile-time check
 * enforces that. A number the table lacks gives an empty string, with no error raised.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavio {
namespace {

struct Entry {
  unsigned id;
  std::wstring_view text;
};

// Sorted by number. A command's text is "status-bar prompt\ntooltip".
constexpr std::array kStrings{
    Entry{107, L"Tavio"},
    Entry{32770, L"Attenzione "},
    Entry{32771, L"Inizia una nuova configurazione"},
    Entry{32772, L"Apre un file di configurazione"},
    Entry{32773, L"Memorizza il file di configurazione"},
    Entry{32774, L"Memorizza il file di configurazione con un nuovo nome"},
    Entry{32775, L"Seleziona la porta seriale usata per la comunicazione"},
    Entry{32776, L"Legge i dati di configurazione"},
    Entry{32777, L"Invia il file di configurazione"},
    Entry{32779, L"Modalità di test (lettura stati e comando relè)"},
    Entry{32780, L"Legge il log dei comandi ricevuti"},
    Entry{32781, L"Visualizza e/o modifica i parametri di configurazione"},
    Entry{32783, L"Errore apertura porta seriale"},
    Entry{32784, L"Impossibile ottenere il percorso della cartella Documenti"},
    Entry{32785, L"Ricerca porte seriali, attendere ..."},
    Entry{32786, L"Pulisce il file di log"},
    Entry{32787, L"Imposta il Tavio con i dati di fabbrica"},
    Entry{32789, L"Legge informazioni identificative dal Tavio"},
    Entry{32791, L"Aggiorna il firmware dell'apparecchiatura"},
    Entry{32800, L"Mostra i dati scambiati con il Tavio, man mano che passano"},
    Entry{32810, L"Salva una copia della configurazione del Tavio prima di sovrascriverla"},
    Entry{32811, L"Apre una copia di sicurezza della configurazione di un Tavio"},
    Entry{32812, L"Mostra i campi che un invio cambierà nel Tavio, prima di scriverli"},
    Entry{32820, L"Configura una serie di Tavio da un file delle unità, su più porte insieme"},
    Entry{32840, L"Cerca le unità nel registro impianti, con la storia di ciascuna"},
    Entry{32841, L"Sceglie dove si trova il registro impianti"},
    Entry{32842, L"All'invio della configurazione chiede al modulo il suo IMEI e l'IMSI della SIM"},
    Entry{
        32843,
        L"Invia al Tavio il suo comando stato per SMS da un modem GSM e ne controlla la risposta"},
    Entry{57344, L"Tavio"},
    Entry{57345, L"Pronto"},
    Entry{57664,
          L"Visualizza informazioni sul programma, il numero di versione e il copyright.\n"
          L"Informazioni su"},
    Entry{57665, L"Chiude l'applicazione."},
    Entry{59137, L"CAP"},
    Entry{59138, L"NUM"},
    Entry{59139, L"SCRL"},
    Entry{59392, L"Mostra o nasconde la barra degli strumenti."},
    Entry{59393, L"Mostra o nasconde la barra di stato."},
    Entry{61716, L"Non immettere più di %1 caratteri."},
};

// Stops the build when an entry is out of order, because std::lower_bound could then miss numbers
// that are in the table. Equal neighbours pass the check: a number entered twice still builds, and
// the lookup returns the first of the two.
static_assert(std::is_sorted(kStrings.begin(), kStrings.end(),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

std::wstring LoadResString(unsigned id) {
  const auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                                   [](const Entry& e, unsigned value) { return e.id < value; });
  // The search stops at the first number not below id, which may be another one: 32778 is not in
  // the table and lands on 32779, while a number above 61716 lands on the end.
  if (it == kStrings.end() || it->id != id) {
    return {};
  }
  return std::wstring(it->text);
}

}  // namespace tavio
