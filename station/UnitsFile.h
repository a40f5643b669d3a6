#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigData.h"

namespace tavio {

// A units file: one spreadsheet row per unit to configure, each over one base
// configuration. It is read as spreadsheets save CSV:
//
// - the separator is ";" or ",", whichever occurs more often outside quotes in
//   the header line (";" on a tie, as an Italian spreadsheet writes);
// - UTF-8 with or without a byte-order mark; bytes that are not UTF-8 (and
//   carry no mark) are the Windows code page, as a spreadsheet set to Italian
//   saves "CSV"; UTF-16 is refused with a hint;
// - lines end in CR LF, LF or CR;
// - a cell in double quotes may hold the separator, line breaks and doubled
//   quotes; a spreadsheet row stays one row whatever line breaks its cells
//   hold, so rows are numbered as the spreadsheet numbers them (header: 1).
//
// The header names columns by the configuration file's keys without " ="
// ("codice POD", "numeri", "stato", "case", "comando distacco", ...), exactly,
// case included, as the keys are written in the file; blanks around a name do
// not count. "codice POD" must be there; the others are any subset in any
// order. A column "numero SIM" ties a row to the unit whose SIM has that
// number. Other columns (a "note", say) are kept with the row. A name that
// differs from a key only in case or a trailing "=" is refused rather than
// taken for a note, so that a misspelt "Numeri" cannot be silently ignored.
//
// Every cell is read without the blanks around it (the configuration file
// drops them too, so they could not survive a read-back). An empty cell under
// a configuration column leaves the base's value: a row cannot empty a field.
//
// A row's configuration is checked as the configuration dialog checks one,
// and the file is refused whole, with every fault, when any row is refused.
struct UnitsFileFault {
  int row = 0;          // spreadsheet row; 0: the file as a whole or the base
  std::wstring column;  // header name; empty: the row as a whole
  std::wstring reason;  // in Italian, the dialog's words where it has them

  friend bool operator==(const UnitsFileFault&, const UnitsFileFault&) = default;
};

// A column that is neither a configuration key nor "numero SIM", and its cell.
struct UnitsFileCell {
  std::wstring column;
  std::wstring value;

  friend bool operator==(const UnitsFileCell&, const UnitsFileCell&) = default;
};

struct UnitsFileRow {
  int row = 0;                            // spreadsheet row (the header is 1)
  ConfigData config;                      // the base with the row's cells over it
  std::optional<std::wstring> simNumber;  // "numero SIM", when the cell has one
  std::vector<UnitsFileCell> otherCells;  // other columns, in the file's order

  const std::wstring& PodCode() const { return config.PodCode; }
};

// What a row's configuration holds that the unit takes all the same, but
// the operator should know of: a command or reply text that takes more than
// one SMS or goes as UCS-2 (config/SmsLengthWarnings.h). Never a refusal.
struct UnitsFileWarning {
  int row = 0;          // spreadsheet row; 0: the base configuration's text
  std::wstring column;  // header name (the key of the base's field for row 0)
  std::wstring text;    // in Italian

  friend bool operator==(const UnitsFileWarning&, const UnitsFileWarning&) = default;
};

struct UnitsFileRead {
  std::vector<std::wstring> columns;       // the header's names, in order
  std::vector<UnitsFileRow> rows;          // every unit; empty when refused
  std::vector<UnitsFileFault> faults;      // empty when accepted
  std::vector<UnitsFileWarning> warnings;  // of the rows accepted; empty when refused

  bool Accepted() const { return faults.empty(); }
};

// The header name of the SIM number column.
inline constexpr std::wstring_view kSimNumberColumn = L"numero SIM";

// A SIM number as rows and units are compared by it: in international form
// when it is a phone number ("393330000001", "+39 333 0000001" and
// "0039333..." are one number), else the text without the blanks around it.
std::wstring SimNumberKey(std::wstring_view simNumber);
// Larger files are refused unread: thousands of rows fit well within it.
inline constexpr std::size_t kMaxUnitsFileBytes = std::size_t{4} << 20;
// At most this many faults are listed; one more line counts the rest.
inline constexpr std::size_t kMaxUnitsFileFaults = 200;
// At most this many warnings, likewise.
inline constexpr std::size_t kMaxUnitsFileWarnings = 200;

// Reads the bytes of a units file over `base`. A file is refused (rows empty,
// faults listed, each once) when it is empty or too large, has no "codice POD"
// column, names a column twice, has a value beyond the header's columns, or
// has no unit; when a row holds a value the dialog would refuse, a character
// the device's code page cannot hold, or a configuration too long for the
// file; when a row's configuration has no POD code, or the POD code (in any
// case) or SIM number (however written: SimNumberKey) of an earlier row;
// and when a field that some row takes from the base is one the dialog
// would refuse (reported once, row 0). Empty rows (every cell blank) are
// skipped. An accepted file lists the SMS length warnings of each row's
// texts: of a text the row sets, with its row and column; of one it takes
// from the base, once, as the base's (row 0).
UnitsFileRead ReadUnitsFile(std::string_view bytes, const ConfigData& base);

// Reads the units file at `path`; a file that cannot be read is one fault.
UnitsFileRead LoadUnitsFile(const std::filesystem::path& path, const ConfigData& base);

// "Riga 3, colonna "numeri": <reason>", "Riga 3: <reason>",
// "Colonna "stato": <reason>" or the reason alone.
std::wstring UnitsFileFaultText(const UnitsFileFault& fault);

// The same form for a warning: "Riga 3, colonna "risposta stato": <text>",
// "Colonna "risposta stato": <text> (configurazione di base)".
std::wstring UnitsFileWarningText(const UnitsFileWarning& warning);

}  // namespace tavio
