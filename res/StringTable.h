#pragma once

#include <string>

namespace tavio {

// String numbers used by name in the code.
enum StringId : unsigned {
  IDR_MAINFRAME = 107,
  IDS_ATTENZIONE = 32770,
  IDS_ERRORE_APERTURA_PORTA = 32783,
  IDS_ERRORE_DOCUMENTI = 32784,
  IDS_RICERCA_PORTE = 32785,
  AFX_IDS_APP_TITLE = 57344,
  AFX_IDS_IDLEMESSAGE = 57345,
  AFX_IDS_MAX_CHARS = 61716,
};

// The text of string number `id`, or an empty text when the table has none.
std::wstring LoadResString(unsigned id);

}  // namespace tavio
