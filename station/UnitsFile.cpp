/*
 * Turns the CSV bytes of a units file into one full configuration per row, each laid over a base
 * configuration, or into a list of faults. LoadUnitsFile gets the bytes from disk and
 * ReadUnitsFile is handed them; both pass them to Reader, which decodes the text, matches the
 * header to the configuration's fields and then checks row after row. The result is all or
 * nothing: a single fault makes Finish drop the rows, and reading goes on after a bad row only to
 * tell more faults at once. Reader gathers state across rows and gives its result away in Finish,
 * so one Reader serves one file.
 */
#include "station/UnitsFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

#include "base/CodePage.h"
#include "base/CsvRecords.h"
#include "base/PathText.h"
#include "base/PhoneNumber.h"
#include "base/UnicodeSpace.h"
#include "config/ConfigChecks.h"
#include "config/ConfigFields.h"
#include "config/ConfigFile.h"
#include "config/ConfigText.h"
#include "config/SmsLengthWarnings.h"

namespace tavio {
namespace {

// A spreadsheet cell holds one text: two callers in it are written with the
// configuration's own ";" between them, and a cell with ";" in a ";" file
// needs quotes, which a spreadsheet adds by itself.
constexpr std::wstring_view kSeveralCallersHint =
    L". Per più numeri in una cella separarli con \";\": \"3331234567;3479876543\" (tra "
    L"virgolette se il file usa \";\" come separatore)";

// Two or more runs of digits with only blanks or punctuation between them:
// numbers meant as a list, not one number with a stray sign ("+39333").
bool SeveralNumbersWithoutSemicolon(std::wstring_view value) {
  // A value with ";" is already written as a list, so the hint would not help.
  if (value.find(L';') != std::wstring_view::npos) {
    return false;
  }
  // "333123/347987" counts two runs and is taken for a list. A letter or a "+" ends the search
  // with false, as the value is then wrong in some other way.
  int runs = 0;
  bool inRun = false;
  for (const wchar_t c : value) {
    const bool digit = c >= L'0' && c <= L'9';
    if (digit && !inRun) {
      ++runs;
    }
    if (!digit && std::wstring_view(L" \t,/-.").find(c) == std::wstring_view::npos) {
      return false;
    }
    inRun = digit;
  }
  return runs >= 2;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::wstring_view kPodColumn = L"codice POD";
constexpr std::wstring_view kBaseSuffix = L" (configurazione di base)";

// ---------------------------------------------------------------------------
// Text

bool IsUtf8(std::string_view bytes) {
  // Utf8ToWide takes well-formed sequences only; anything else becomes
  // U+FFFD, which does not give the same bytes back.
  return WideToUtf8(Utf8ToWide(bytes)) == bytes;
}

// ---------------------------------------------------------------------------
// Columns

enum class ColumnKind { Field, SimNumber, Other, Unnamed };

struct Column {
  std::wstring name;
  ColumnKind kind = ColumnKind::Other;
  // Points into kConfigFields and is set for the Field kind alone; ReadRow subtracts the array's
  // start from it to get the field's index.
  const ConfigField* field = nullptr;
};

std::wstring BareKey(const ConfigField& field) {
  std::string_view key = field.key;
  // Counts on the key ending in " =": "stato =" gives "stato". The characters are then widened one
  // by one, which holds for ASCII keys.
  key.remove_suffix(2);  // " ="
  return std::wstring(key.begin(), key.end());
}

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  return lower;
}

// For telling a misspelt name: ASCII letters in lower case, and a trailing
// "=" with the blanks before it dropped.
std::wstring LooseName(std::wstring_view name) {
  // "Stato =" loses the sign, then the blank, and becomes "stato".
  if (name.ends_with(L'=')) {
    name.remove_suffix(1);
    name = TrimUnicodeSpace(name);
  }
  return AsciiLower(name);
}

// Spreadsheet column letters: 0 -> "A", 25 -> "Z", 26 -> "AA".
std::wstring ColumnLetters(std::size_t index) {
  std::wstring letters;
  // There is no letter for zero, hence the n - 1. Index 27 starts with n = 28: 27 % 26 = 1 gives
  // "B", then n = 27 / 26 = 1 gives "A" in front, so "AB".
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + (n - 1) % 26));
  }
  return letters;
}

std::wstring Quoted(std::wstring_view text) {
  return L"\"" + std::wstring(text) + L"\"";
}

// ---------------------------------------------------------------------------
// The reading

class Reader {
 public:
  // The base is kept by reference and must outlive the reader.
  explicit Reader(const ConfigData& base) : base_(base) {}

  UnitsFileRead Read(std::string_view bytes) {
    if (bytes.size() > kMaxUnitsFileBytes) {
      AddTooLarge();
      return Finish();
    }
    std::wstring text;
    if (!Decode(bytes, text)) {
      return Finish();
    }
    CsvRecords records(text, CsvHeaderSeparator(text));
    CsvRecord header;
    // A blank first line ends the reading even when rows follow, since the columns would have no
    // names. Row 0 in a fault means the file as a whole.
    if (!records.Next(header) || IsEmptyRecord(header)) {
      Add(0, {}, L"Il file delle unità è vuoto o non ha l'intestazione nella prima riga");
      return Finish();
    }
    // Without sound columns the cells cannot be assigned, and each row would only add faults that
    // follow from the header's.
    if (!ReadHeader(header)) {
      return Finish();
    }
    CsvRecord record;
    while (records.Next(record)) {
      ReadRow(record);
      // The open quote has taken the rest of the file into this cell, so no further record is
      // worth reading.
      if (record.openQuoteCell) {
        break;
      }
    }
    // Refused rows also leave the list empty, so this is told only when there is no fault to
    // explain it.
    if (read_.rows.empty() && read_.faults.empty()) {
      Add(0, {}, L"Nessuna unità nel file: solo l'intestazione");
    }
    return Finish();
  }

  void AddTooLarge() { Add(0, {}, L"File delle unità troppo grande: al massimo 4 MiB"); }

  void AddCannotOpen(const std::filesystem::path& path) {
    Add(0, {}, L"Errore nell'apertura del file <" + PathToWide(path) + L">");
  }

  UnitsFileRead Finish() {
    // One fault discards the good rows too, so a caller cannot start on half a file. The warnings
    // go with them, and their omitted count is cleared so that no closing line speaks of them.
    if (!read_.faults.empty()) {
      read_.rows.clear();
      read_.warnings.clear();
      omittedWarnings_ = 0;
    }
    if (omittedFaults_ > 0) {
      // Pushed directly, because Add would count this line as omitted too. The list can thus be
      // one longer than its limit: three faults beyond it end in "... e altri 3 errori".
      read_.faults.push_back(
          {0, {}, L"... e altri " + std::to_wstring(omittedFaults_) + L" errori"});
    }
    if (omittedWarnings_ > 0) {
      read_.warnings.push_back(
          {0, {}, L"... e altri " + std::to_wstring(omittedWarnings_) + L" avvisi"});
    }
    return std::move(read_);
  }

 private:
  void Add(int row, std::wstring column, std::wstring reason) {
    // Faults beyond the limit are still counted: Finish tells how many, and ReadRow needs the
    // total to know whether a row was refused.
    if (read_.faults.size() >= kMaxUnitsFileFaults) {
      ++omittedFaults_;
      return;
    }
    read_.faults.push_back({row, std::move(column), std::move(reason)});
  }

  void Warn(int row, std::wstring column, std::wstring text) {
    if (read_.warnings.size() >= kMaxUnitsFileWarnings) {
      ++omittedWarnings_;
      return;
    }
    read_.warnings.push_back({row, std::move(column), std::move(text)});
  }

  bool Decode(std::string_view bytes, std::wstring& text) {
    if (bytes.starts_with(kUtf8Mark)) {
      bytes.remove_prefix(kUtf8Mark.size());
      text = Utf8ToWide(bytes);
      return true;
    }
    // Tested before the fallback below, which would otherwise read the UTF-16 bytes as single-byte
    // text.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
      Add(0, {},
          L"File in UTF-16 (\"testo Unicode\"): salvarlo come CSV con separatore \";\" o "
          L"CSV UTF-8");
      return false;
    }
    // Without a mark the bytes decide: plain ASCII passes as UTF-8, while an accented letter
    // stored as one byte is not well formed and sends the whole file through the ANSI code page.
    text = IsUtf8(bytes) ? Utf8ToWide(bytes) : AnsiToWide(bytes);
    return true;
  }

  static bool IsEmptyRecord(const CsvRecord& record) {
    // A record with an open quote is not empty even if its cells are blank; skipping it would lose
    // the fault.
    return !record.openQuoteCell &&
           std::all_of(record.cells.begin(), record.cells.end(),
                       [](const std::wstring& cell) { return TrimUnicodeSpace(cell).empty(); });
  }

  // Goes through the whole header even after a fault, so that the list names each wrong column;
  // `ok` remembers that one was found.
  bool ReadHeader(const CsvRecord& header) {
    // Leads from the loose form of a known name to its exact form, for the message on a near miss.
    std::map<std::wstring, std::wstring> byLooseName;  // loose name -> the name to write
    std::map<std::wstring, const ConfigField*> fields;
    for (const ConfigField& field : kConfigFields) {
      const std::wstring name = BareKey(field);
      fields[name] = &field;
      byLooseName[LooseName(name)] = name;
    }
    byLooseName[LooseName(kSimNumberColumn)] = std::wstring(kSimNumberColumn);

    bool ok = true;
    bool hasPod = false;
    bool podMisspelt = false;           // told already
    std::map<std::wstring, bool> seen;  // name -> already reported as repeated
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
      Column column{.name = std::wstring(TrimUnicodeSpace(header.cells[i]))};
      read_.columns.push_back(column.name);
      if (header.openQuoteCell == i) {
        Add(1, column.name, L"Virgolette non chiuse fino alla fine del file");
        ok = false;
      }
      // Exact names are tried before loose ones: "stato" is a field, while "Stato =" is a fault
      // that names "stato". A name that matches neither way stays Other, and its cells are kept
      // with the row.
      if (column.name.empty()) {
        column.kind = ColumnKind::Unnamed;
      } else if (const auto field = fields.find(column.name); field != fields.end()) {
        column.kind = ColumnKind::Field;
        column.field = field->second;
        hasPod = hasPod || column.field->member == &ConfigData::PodCode;
      } else if (column.name == kSimNumberColumn) {
        column.kind = ColumnKind::SimNumber;
      } else if (const auto meant = byLooseName.find(LooseName(column.name));
                 meant != byLooseName.end()) {
        Add(1, column.name, L"Nome di colonna da scrivere esattamente " + Quoted(meant->second));
        // A POD column with a misspelt name is not told a second time as missing.
        podMisspelt = podMisspelt || meant->second == kPodColumn;
        ok = false;
      }
      if (!column.name.empty()) {
        // The flag limits a repeated name to one fault: of three "stato" columns the second
        // reports and sets it, and the third only keeps `ok` false.
        if (const auto [repeat, first] = seen.try_emplace(column.name, false); !first) {
          if (!repeat->second) {
            Add(1, column.name, L"Colonna ripetuta nell'intestazione");
          }
          repeat->second = true;
          ok = false;
        }
      }
      // One entry for each header cell, unnamed ones included, so that columns_[i] belongs to cell
      // i of a row. It comes last because it moves the name away.
      columns_.push_back(std::move(column));
    }
    if (!hasPod && !podMisspelt) {
      Add(1, {},
          L"Manca la colonna " + Quoted(kPodColumn) +
              L" nell'intestazione: le colonne hanno i nomi delle chiavi del file di "
              L"configurazione senza \" =\" (codice POD, numeri, stato, case, comando "
              L"distacco, ...)");
      ok = false;
    }
    return ok;
  }

  // A character the device's code page cannot hold comes back as another.
  static std::optional<std::wstring> CheckCodePage(std::wstring_view value) {
    const std::wstring back = AnsiToWide(WideToAnsi(value));
    // The form with both ends copes with a converted text of another length; the first character
    // that did not survive is the one shown.
    const auto differs = std::mismatch(value.begin(), value.end(), back.begin(), back.end()).first;
    if (differs == value.end()) {
      return std::nullopt;
    }
    return L"Carattere non ammesso dal dispositivo: " + std::wstring(1, *differs);
  }

  void ReadRow(const CsvRecord& record) {
    if (IsEmptyRecord(record)) {
      return;
    }
    // The omitted faults are counted in: once the list is full its size stands still, and a bad
    // row would pass for a good one.
    const std::size_t faultsBefore = read_.faults.size() + omittedFaults_;
    UnitsFileRow row;
    row.row = record.row;
    // The row starts as a copy of the base, and its filled cells then replace single fields.
    row.config = base_;
    // One flag per field, in the order of kConfigFields.
    std::array<bool, kConfigFields.size()> setByRow{};
    bool podRefused = false;
    bool reportedBeyond = false;
    for (std::size_t i = 0; i < record.cells.size(); ++i) {
      const std::wstring value(TrimUnicodeSpace(record.cells[i]));
      const Column* column = i < columns_.size() ? &columns_[i] : nullptr;
      const std::wstring name = column != nullptr ? column->name : std::wstring();
      if (record.openQuoteCell == i) {
        Add(record.row, name, L"Virgolette non chiuse fino alla fine del file");
      }
      if (column == nullptr || column->kind == ColumnKind::Unnamed) {
        // Empty cells beyond the header are let through, as a spreadsheet may add separators at
        // the end of a line; values there give one fault per row.
        if (!value.empty() && !reportedBeyond) {
          Add(record.row, {},
              L"Valore in una colonna senza nome nell'intestazione (colonna " + ColumnLetters(i) +
                  L")");
          reportedBeyond = true;
        }
        continue;
      }
      switch (column->kind) {
        case ColumnKind::Field:
          // An empty cell means the base's value, so a row cannot blank a field that the base
          // fills.
          if (!value.empty()) {
            // Set even if the value is then refused: the row meant to give this field, so
            // CheckFromBase must not judge the base's value in its place.
            setByRow[static_cast<std::size_t>(column->field - kConfigFields.data())] = true;
            if (!SetField(record.row, *column, value, row.config) &&
                column->field->member == &ConfigData::PodCode) {
              // After a refusal the configuration still holds the base's POD code, which must not
              // be compared as if it were this row's.
              podRefused = true;
            }
          }
          break;
        case ColumnKind::SimNumber:
          if (const auto refused = CheckNoControlCharacters(value)) {
            Add(record.row, name, *refused);
          } else if (!value.empty()) {
            row.simNumber = value;
          }
          break;
        case ColumnKind::Other:
        case ColumnKind::Unnamed:
          row.otherCells.push_back({name, value});
          break;
      }
    }
    // A record shorter than the header gets empty cells for its remaining Other columns, so each
    // accepted row has the same otherCells in the same order.
    for (std::size_t i = record.cells.size(); i < columns_.size(); ++i) {
      if (columns_[i].kind == ColumnKind::Other) {
        row.otherCells.push_back({columns_[i].name, {}});
      }
    }
    // Runs after the loop over the cells, when setByRow is complete.
    CheckFromBase(record.row, row.config, setByRow);
    // A row refused for another cell still takes its POD code and SIM
    // number, so that a later row repeating them is told in the same list.
    CheckRepeated(row, podRefused);
    // Only a row that added no fault goes further, so warnings come from accepted rows alone.
    if (read_.faults.size() + omittedFaults_ != faultsBefore) {
      return;
    }
    // The text is thrown away; formatting it only shows, while the file is being read, that the
    // configuration fits.
    ConfigText text;
    if (!FormatConfigText(row.config, text)) {
      Add(record.row, {}, L"Dati di configurazione troppo lunghi per il file");
      return;
    }
    WarnOfSmsLengths(record.row, row.config, setByRow);
    read_.rows.push_back(std::move(row));
  }

  // A text the row sets is the row's; one it takes from the base is the
  // base's, told once however many rows take it.
  void WarnOfSmsLengths(int row, const ConfigData& config,
                        const std::array<bool, kConfigFields.size()>& setByRow) {
    for (SmsLengthWarning& warning : SmsLengthWarnings(config)) {
      const auto i = static_cast<std::size_t>(warning.field - kConfigFields.data());
      if (setByRow[i]) {
        Warn(row, BareKey(*warning.field), std::move(warning.text));
      } else if (!baseWarned_[i]) {
        // Told with row 0, as the text belongs to no row. With 50 rows that take the same long
        // text from the base, one warning appears.
        baseWarned_[i] = true;
        Warn(0, BareKey(*warning.field), std::move(warning.text) + std::wstring(kBaseSuffix));
      }
    }
  }

  // False when `value` is refused (the fault added).
  bool SetField(int row, const Column& column, const std::wstring& value, ConfigData& config) {
    // The field's own rules come first, then the code page; the configuration changes only when
    // both let the value through.
    if (auto refused = CheckFieldValue(*column.field, value)) {
      if (column.field->member == &ConfigData::Callers && SeveralNumbersWithoutSemicolon(value)) {
        *refused += kSeveralCallersHint;
      }
      Add(row, column.name, std::move(*refused));
      return false;
    }
    if (auto refused = CheckCodePage(value)) {
      Add(row, column.name, std::move(*refused));
      return false;
    }
    // Callers are stored in their normalized form, not as typed; other fields keep the trimmed
    // cell text.
    config.*column.field->member =
        column.field->member == &ConfigData::Callers ? NormalizeCallers(value) : value;
    return true;
  }

  // The fields the row leaves to the base: an empty POD code is the row's
  // fault; any other refused value is the base's, told once.
  void CheckFromBase(int row, const ConfigData& config,
                     const std::array<bool, kConfigFields.size()>& setByRow) {
    for (std::size_t i = 0; i < kConfigFields.size(); ++i) {
      const ConfigField& field = kConfigFields[i];
      if (setByRow[i]) {
        continue;
      }
      const std::wstring& value = config.*field.member;
      if (field.member == &ConfigData::PodCode && value.empty()) {
        // The dereference counts on CheckPodCode refusing an empty code.
        Add(row, std::wstring(kPodColumn), *CheckPodCode(value));
        continue;
      }
      // The same two checks as in SetField, so a value from the base meets the same rules as one
      // from a cell.
      auto refused = CheckFieldValue(field, value);
      if (!refused) {
        refused = CheckCodePage(value);
      }
      if (refused) {
        if (!baseTold_[i]) {
          // Later rows with the same base value count no fault and may be added to the list, but
          // this one fault is enough for Finish to drop them.
          baseTold_[i] = true;
          Add(0, BareKey(field), *refused + std::wstring(kBaseSuffix));
        }
      }
    }
  }

  // `podRefused`: the row's own POD code was refused, so it has none to compare.
  void CheckRepeated(const UnitsFileRow& row, bool podRefused) {
    // A code taken from the base counts as well, so it can serve a single row: the second row
    // without a code of its own is told as a repeat.
    if (!podRefused && !row.PodCode().empty()) {
      // try_emplace keeps the first row: a code in rows 2, 5 and 9 gives two faults, and both name
      // row 2. The lower case makes "it01" and "IT01" the same code.
      const auto [earlier, first] = podRows_.try_emplace(AsciiLower(row.PodCode()), row.row);
      if (!first) {
        Add(row.row, std::wstring(kPodColumn),
            L"Codice POD già nella riga " + std::to_wstring(earlier->second));
      }
    }
    if (row.simNumber) {
      // Compared by SimNumberKey, as UnitQueue::Take does, so two rows cannot lay claim to the
      // same unit by its SIM.
      if (const auto [earlier, first] = simRows_.try_emplace(SimNumberKey(*row.simNumber), row.row);
          !first) {
        Add(row.row, std::wstring(kSimNumberColumn),
            L"Numero SIM già nella riga " + std::to_wstring(earlier->second));
      }
    }
  }

  const ConfigData& base_;
  UnitsFileRead read_;
  std::vector<Column> columns_;
  std::array<bool, kConfigFields.size()> baseTold_{};
  std::array<bool, kConfigFields.size()> baseWarned_{};
  std::map<std::wstring, int> podRows_;
  std::map<std::wstring, int> simRows_;
  std::size_t omittedFaults_ = 0;
  std::size_t omittedWarnings_ = 0;
};

}  // namespace

std::wstring SimNumberKey(std::wstring_view simNumber) {
  // A text that cannot be put in international form is its own key, without the blanks around it,
  // and so still matches an equal text.
  return InternationalPhoneNumber(simNumber).value_or(std::wstring(TrimUnicodeSpace(simNumber)));
}

UnitsFileRead ReadUnitsFile(std::string_view bytes, const ConfigData& base) {
  return Reader(base).Read(bytes);
}

UnitsFileRead LoadUnitsFile(const std::filesystem::path& path, const ConfigData& base) {
  Reader reader(base);
  std::error_code error;
  std::ifstream file;
  // A directory is ruled out first, as some platforms let a stream open one. With the error code
  // the test does not throw; if it fails, the open below decides.
  if (!std::filesystem::is_directory(path, error)) {
    file.open(path, std::ios::binary);
  }
  if (!file.is_open()) {
    reader.AddCannotOpen(path);
    return reader.Finish();
  }
  // One byte more than the largest file tells a too large one.
  std::string bytes(kMaxUnitsFileBytes + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the end and fail flags, which is the normal case; only
  // bad() means that reading went wrong.
  if (file.bad()) {
    reader.AddCannotOpen(path);
    return reader.Finish();
  }
  // gcount is the number of bytes really read: a file of 200 bytes leaves 200, and one over the
  // limit fills the buffer, whose extra byte makes Read refuse it.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return reader.Read(bytes);
}

namespace {

// "Riga 3, colonna "numeri": <what>", "Riga 3: <what>", "Colonna "stato": <what>"
// or what alone.
std::wstring AtRowAndColumn(int row, const std::wstring& column, const std::wstring& what) {
  std::wstring text;
  // Row 0 is left out of the text, so a fault of the base names only its column and a fault of the
  // whole file stands alone.
  if (row > 0) {
    text = L"Riga " + std::to_wstring(row);
    if (!column.empty()) {
      text += L", colonna " + Quoted(column);
    }
  } else if (!column.empty()) {
    text = L"Colonna " + Quoted(column);
  }
  return text.empty() ? what : text + L": " + what;
}

}  // namespace

std::wstring UnitsFileFaultText(const UnitsFileFault& fault) {
  return AtRowAndColumn(fault.row, fault.column, fault.reason);
}

std::wstring UnitsFileWarningText(const UnitsFileWarning& warning) {
  return AtRowAndColumn(warning.row, warning.column, warning.text);
}

}  // namespace tavio
