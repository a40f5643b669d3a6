// The units file of the provisioning station: every form a spreadsheet saves,
// each row over the base configuration, and the refusals with row, column and
// reason.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "config/ConfigChecks.h"
#include "config/ConfigData.h"
#include "station/UnitsFile.h"
#include "tests/config/TempFolder.h"

namespace tavio {

// Google Test finds this by argument-dependent lookup, so it sits in the namespace of
// UnitsFileFault and not in the unnamed one below. Without it a failed comparison of fault lists
// would dump the raw bytes of the objects. The wide texts go out as UTF-8 because the stream is
// narrow.
void PrintTo(const UnitsFileFault& fault, std::ostream* out) {
  *out << "{" << fault.row << ", \"" << WideToUtf8(fault.column) << "\", \""
       << WideToUtf8(fault.reason) << "\"}";
}

// The same for warnings, which carry a `text` where a fault carries a `reason`.
void PrintTo(const UnitsFileWarning& warning, std::ostream* out) {
  *out << "{" << warning.row << ", \"" << WideToUtf8(warning.column) << "\", \""
       << WideToUtf8(warning.text) << "\"}";
}

namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

// Builds a fresh configuration on each call, so a test can change its copy without touching the
// base of another test.
ConfigData DefaultBase() {
  ConfigData base;
  SetDefaults(base);
  return base;
}

// What a test looks at in a row.
struct RowSummary {
  // The row number as the spreadsheet shows it: the header is row 1, so the first unit is row 2.
  int row;
  std::wstring pod;
  std::wstring callers;
  // Nothing when the file has no "numero SIM" column, which is not the same as an empty text.
  std::optional<std::wstring> sim;
  // Cells of columns that are neither a configuration key nor the SIM number, such as "note", in
  // the order of the header.
  std::vector<UnitsFileCell> others;

  // Compares the members one by one, so a field added to the struct joins the comparison by
  // itself. PrintTo below has to be extended by hand.
  friend bool operator==(const RowSummary&, const RowSummary&) = default;
  friend void PrintTo(const RowSummary& r, std::ostream* out) {
    *out << "{row " << r.row << ", POD \"" << WideToUtf8(r.pod) << "\", numeri \""
         << WideToUtf8(r.callers) << "\", SIM "
         << (r.sim ? "\"" + WideToUtf8(*r.sim) + "\"" : std::string("none"));
    for (const UnitsFileCell& cell : r.others) {
      *out << ", " << WideToUtf8(cell.column) << "=\"" << WideToUtf8(cell.value) << "\"";
    }
    *out << "}";
  }
};

// Reduces the rows to what the expected tables spell out. The rest of each row's configuration is
// left out here and compared by the tests that look at `config` as a whole.
std::vector<RowSummary> Summaries(const UnitsFileRead& read) {
  std::vector<RowSummary> rows;
  for (const UnitsFileRow& row : read.rows) {
    rows.push_back({row.row, row.PodCode(), row.config.Callers, row.simNumber, row.otherCells});
  }
  return rows;
}

// One line for each fault, streamed into the assertions so that an unexpected refusal shows its
// reasons in the test log.
std::string FaultList(const UnitsFileRead& read) {
  std::string list;
  for (const UnitsFileFault& fault : read.faults) {
    list += WideToUtf8(UnitsFileFaultText(fault)) + "\n";
  }
  return list;
}

// ---------------------------------------------------------------------------
// The forms a spreadsheet saves: every one gives the same two units.

struct FormCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of ASCII
  // letters and digits.
  const char* name;
  std::string bytes;
};

void PrintTo(const FormCase& c, std::ostream* out) {
  *out << c.name;
}

// The second unit's "numeri" cell is empty, so its callers are those of the default base, which
// are empty too. The second note is written in wide characters, so it checks that the bytes C3 A0
// in UTF-8 and the lone byte E0 in the code page both decode to "à".
const std::vector<RowSummary> kTwoUnits = {
    {2, L"IT001E00000001", L"3331112222", L"+393330000001", {{L"note", L"primo"}}},
    {3, L"IT001E00000002", L"", L"+393330000002", {{L"note", L"città"}}},
};

// The byte order mark stands in a literal of its own because a hexadecimal escape takes as many
// hex digits as follow: the "c" of "codice" would be read as part of \xBF. In CodePageBytes the
// lone E0 before a line end is not valid UTF-8, which forces the other decoding. The last form
// ends with a row of nothing but separators, which must not count as a third unit, and its two
// unnamed trailing columns are accepted because their cells are empty.
const FormCase kForms[] = {
    {"SemicolonUtf8Lf",
     "codice POD;numeri;numero SIM;note\n"
     "IT001E00000001;3331112222;+393330000001;primo\n"
     "IT001E00000002;;+393330000002;citt\xC3\xA0\n"},
    {"SemicolonUtf8WithByteOrderMarkCrLf",
     "\xEF\xBB\xBF"
     "codice POD;numeri;numero SIM;note\r\n"
     "IT001E00000001;3331112222;+393330000001;primo\r\n"
     "IT001E00000002;;+393330000002;citt\xC3\xA0\r\n"},
    {"CommaCrLf",
     "codice POD,numeri,numero SIM,note\r\n"
     "IT001E00000001,3331112222,+393330000001,primo\r\n"
     "IT001E00000002,,+393330000002,citt\xC3\xA0\r\n"},
    {"CodePageBytes",
     "codice POD;numeri;numero SIM;note\r\n"
     "IT001E00000001;3331112222;+393330000001;primo\r\n"
     "IT001E00000002;;+393330000002;citt\xE0\r\n"},
    {"CrOnlyAndNoFinalLineEnd",
     "codice POD;numeri;numero SIM;note\r"
     "IT001E00000001;3331112222;+393330000001;primo\r"
     "IT001E00000002;;+393330000002;citt\xC3\xA0"},
    {"EveryCellQuoted",
     "\"codice POD\";\"numeri\";\"numero SIM\";\"note\"\r\n"
     "\"IT001E00000001\";\"3331112222\";\"+393330000001\";\"primo\"\r\n"
     "\"IT001E00000002\";\"\";\"+393330000002\";\"citt\xC3\xA0\"\r\n"},
    {"BlanksAroundNamesAndValues",
     " codice POD ; numeri;numero SIM ;note\n"
     "IT001E00000001 ; 3331112222;+393330000001;  primo \n"
     "\tIT001E00000002; ;+393330000002;citt\xC3\xA0\n"},
    {"OtherOrderAndTrailingEmptyCells",
     "note;numero SIM;numeri;codice POD;;\r\n"
     "primo;+393330000001;3331112222;IT001E00000001;;\r\n"
     "citt\xC3\xA0;+393330000002;;IT001E00000002;;\r\n"
     ";;;;;\r\n"},
};

class UnitsFileForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(UnitsFileForms, GiveTheSameUnits) {
  const FormCase& form = GetParam();
  UnitsFileRead read = ReadUnitsFile(form.bytes, DefaultBase());
  // Stops here on a refusal, since a refused file has no rows and the comparison below would only
  // hide the reasons.
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  EXPECT_EQ(Summaries(read), kTwoUnits);
}

// The lambda names each test after its case instead of its index, giving for example
// Spreadsheet/UnitsFileForms.GiveTheSameUnits/CommaCrLf.
INSTANTIATE_TEST_SUITE_P(Spreadsheet, UnitsFileForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitsFile, QuotedCellsKeepSeparatorsDoubledQuotesAndLineBreaks) {
  // Inside quotes a doubled quote stands for one, so the cell written as four quotes is a single
  // quote character. The last row ends after two cells: the missing "numeri" cell counts as empty
  // and the base's callers stay.
  const std::string bytes =
      "codice POD;note;numeri\r\n"
      "\"IT001\";\"uno; \"\"due\"\"\r\ntre, quattro\";\"333\"\r\n"
      "IT002;\"\"\"\";444\r\n"
      "IT003;\"a\nb\"\r\n";
  const UnitsFileRead read = ReadUnitsFile(bytes, DefaultBase());
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  // A line break inside a cell keeps the spreadsheet's row numbers.
  EXPECT_EQ(Summaries(read),
            (std::vector<RowSummary>{
                {2, L"IT001", L"333", std::nullopt, {{L"note", L"uno; \"due\"\r\ntre, quattro"}}},
                {3, L"IT002", L"444", std::nullopt, {{L"note", L"\""}}},
                {4, L"IT003", L"", std::nullopt, {{L"note", L"a\nb"}}},
            }));
}

// The header decides the separator; the other one is text in the rows.
TEST(UnitsFile, TheHeaderDecidesTheSeparator) {
  // The third header has a comma inside a quoted name, which must not make the comma the
  // separator: the file splits at the semicolons and "a,b" stays one cell.
  const struct {
    const char* bytes;
    std::wstring note;
  } cases[] = {
      {"codice POD,note,numeri\nIT1,a;b,333\n", L"a;b"},
      {"codice POD;note;numeri\nIT1;a,b;333\n", L"a,b"},
      {"\"codice POD\";\"note,x\";numeri\nIT1;a,b;333\n", L"a,b"},
  };
  for (const auto& c : cases) {
    const UnitsFileRead read = ReadUnitsFile(c.bytes, DefaultBase());
    ASSERT_TRUE(read.Accepted()) << c.bytes << FaultList(read);
    // The sizes are asserted before the elements are read, because an EXPECT would carry on and
    // index an empty vector.
    ASSERT_EQ(read.rows.size(), 1u) << c.bytes;
    EXPECT_EQ(read.rows[0].config.Callers, L"333") << c.bytes;
    ASSERT_EQ(read.rows[0].otherCells.size(), 1u) << c.bytes;
    EXPECT_EQ(read.rows[0].otherCells[0].value, c.note) << c.bytes;
  }
}

TEST(UnitsFile, RowCellsGoOverTheBaseAndEmptyCellsKeepIt) {
  // The base gets values that differ from what the second unit writes, so a kept value and a
  // replaced one can be told apart.
  ConfigData base = DefaultBase();
  base.Callers = L"3330000000";
  base.RestoreRelayState = L"1";
  // The first unit leaves its configuration cells empty and keeps 3330000000 and 1 from the base.
  // The second has its callers in quotes because they contain the file's separator.
  const std::string bytes =
      "codice POD;numeri;stato;comando distacco;note\n"
      "IT001;;;;tutto dalla base\n"
      "IT002;\" 3331;;3332 \";0;STACCA $POD;\n";
  const UnitsFileRead read = ReadUnitsFile(bytes, base);
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  ASSERT_EQ(read.rows.size(), 2u);

  // The expected configuration starts as a copy of the base and the whole of it is compared, so a
  // row that changed a field it has no cell for would fail as well.
  ConfigData first = base;
  first.PodCode = L"IT001";
  EXPECT_EQ(read.rows[0].config, first);

  // Callers stored as the dialog stores them; the other fields as written.
  ConfigData second = base;
  second.PodCode = L"IT002";
  // " 3331;;3332 " loses its outer blanks and the empty entry between the two semicolons.
  second.Callers = L"3331;3332";
  second.RestoreRelayState = L"0";
  // $POD stays a placeholder in the stored command; reading the file does not put the unit's own
  // code in its place.
  second.DisconnectCommand = L"STACCA $POD";
  EXPECT_EQ(read.rows[1].config, second);
  // An empty cell in an extra column is still listed, with an empty value: there is no base value
  // for it to keep.
  EXPECT_EQ(read.rows[1].otherCells, (std::vector<UnitsFileCell>{{L"note", L""}}));
  // The header's names in file order, configuration keys and extra columns alike.
  EXPECT_EQ(read.columns, (std::vector<std::wstring>{L"codice POD", L"numeri", L"stato",
                                                     L"comando distacco", L"note"}));
}

TEST(UnitsFile, EveryKeyOfTheConfigurationIsAColumn) {
  // The columns come in the reverse of the order in which ConfigData declares its fields, and each
  // text value is distinct, so a column matched by position instead of by name would land in the
  // wrong field.
  const std::string bytes =
      "risposta reset;risposta stato;risposta ripristino;risposta distacco;comando reset;"
      "comando stato;comando ripristino;comando distacco;case;stato;numeri;codice POD\n"
      "r4;r3;r2;r1;c4;c3;c2;c1;0;0;1;P\n";
  const UnitsFileRead read = ReadUnitsFile(bytes, DefaultBase());
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  // The braces fill ConfigData in declaration order. A field added or moved there changes what
  // this line means, and a new key needs its column above too.
  EXPECT_EQ(read.rows.at(0).config, (ConfigData{L"P", L"1", L"0", L"0", L"c1", L"c2", L"c3", L"c4",
                                                L"r1", L"r2", L"r3", L"r4"}));
}

// ---------------------------------------------------------------------------
// Refusals: the whole file, with every fault.

struct RefusalCase {
  const char* name;
  // A std::string and not a C string, because the UTF-16 case contains zero bytes. That case
  // passes its length of 6 (two mark bytes, then two characters of two bytes) since the text would
  // otherwise end at the first zero.
  std::string bytes;
  // The complete list in the order it is reported. Row 0 marks a fault of the file as a whole and
  // an empty column one that belongs to no single column.
  std::vector<UnitsFileFault> faults;
};

// Prints the name alone: the bytes can hold control characters, and one case is over 66000 bytes
// long.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

// Must stay above kRefusals, which copies it while being initialized: within one source file such
// globals are set up in the order they are defined.
const std::wstring kTooMany = TooManyCharsMessage(kMaxFieldChars);

// Several cases pin down where a check stops. In ValueBeyondTheHeader row 3 has values in columns
// D and E and only D is told. A POD of 16 characters is refused and one of 15 passes. "3331234567
// 3479876543" is 21 characters and fails on length, while "333123, 347987" is 14 and fails on its
// characters. A repeated SIM points to the row that had it first, not to the one just before. In
// the last case each field passes alone and their 66000 characters together are too many.
const RefusalCase kRefusals[] = {
    {"EmptyFile",
     "",
     {{0, L"", L"Il file delle unità è vuoto o non ha l'intestazione nella prima riga"}}},
    {"OnlyAByteOrderMark",
     "\xEF\xBB\xBF\r\n",
     {{0, L"", L"Il file delle unità è vuoto o non ha l'intestazione nella prima riga"}}},
    {"HeaderOnly",
     "codice POD;note\r\n",
     {{0, L"", L"Nessuna unità nel file: solo l'intestazione"}}},
    {"Utf16",
     std::string("\xFF\xFE"
                 "c\0o\0",
                 6),
     {{0, L"",
       L"File in UTF-16 (\"testo Unicode\"): salvarlo come CSV con separatore \";\" o CSV UTF-8"}}},
    {"NoPodColumn",
     "numeri;note\r\n333;x\r\n",
     {{1, L"",
       L"Manca la colonna \"codice POD\" nell'intestazione: le colonne hanno i nomi delle chiavi "
       L"del file di configurazione senza \" =\" (codice POD, numeri, stato, case, comando "
       L"distacco, ...)"}}},
    {"DataInsteadOfAHeader",
     "IT001;333\r\nIT002;444\r\n",
     {{1, L"",
       L"Manca la colonna \"codice POD\" nell'intestazione: le colonne hanno i nomi delle chiavi "
       L"del file di configurazione senza \" =\" (codice POD, numeri, stato, case, comando "
       L"distacco, ...)"}}},
    {"NamesInAnotherCaseOrWithTheEqualsSign",
     "codice POD =;Numeri;numero sim;note\r\nIT001;333;+39;x\r\n",
     {{1, L"codice POD =", L"Nome di colonna da scrivere esattamente \"codice POD\""},
      {1, L"Numeri", L"Nome di colonna da scrivere esattamente \"numeri\""},
      {1, L"numero sim", L"Nome di colonna da scrivere esattamente \"numero SIM\""}}},
    {"HeaderFaultsTogether",
     "numeri;Stato;numeri\r\n1;1;1\r\n",
     {{1, L"Stato", L"Nome di colonna da scrivere esattamente \"stato\""},
      {1, L"numeri", L"Colonna ripetuta nell'intestazione"},
      {1, L"",
       L"Manca la colonna \"codice POD\" nell'intestazione: le colonne hanno i nomi delle chiavi "
       L"del file di configurazione senza \" =\" (codice POD, numeri, stato, case, comando "
       L"distacco, ...)"}}},
    {"RepeatedColumnsOnceEach",
     "codice POD;numeri;note;numeri;note;numeri\r\nIT001;1;a;2;b;3\r\n",
     {{1, L"numeri", L"Colonna ripetuta nell'intestazione"},
      {1, L"note", L"Colonna ripetuta nell'intestazione"}}},
    {"ValueBeyondTheHeader",
     "codice POD;note\r\nIT001;a;;\r\nIT002;b;;x;y\r\n",
     {{3, L"", L"Valore in una colonna senza nome nell'intestazione (colonna D)"}}},
    {"ValueUnderAnUnnamedColumn",
     "codice POD;;note\r\nIT001;x;a\r\n",
     {{2, L"", L"Valore in una colonna senza nome nell'intestazione (colonna B)"}}},
    {"QuotesLeftOpen",
     "codice POD;note\r\nIT001;a\r\nIT002;\"b;\r\nIT003;c\r\n",
     {{3, L"note", L"Virgolette non chiuse fino alla fine del file"}}},
    {"PodMissingAndTooLong",
     "codice POD;note\r\n;senza POD\r\n1234567890123456;lungo\r\n123456789012345;giusto\r\n",
     {{2, L"codice POD", L"Errore dato POD"}, {3, L"codice POD", kTooMany}}},
    {"TheDialogsRefusals",
     "codice POD;numeri;stato;case;comando reset\r\n"
     "IT001;+39333;0;1;R\r\n"
     "IT002;1;2;3;R\r\n",
     {{2, L"numeri", L"Chiamante abilitato non valido: +39333 (solo cifre da 0 a 9)"},
      {3, L"stato", L"Valore non valido: 0 (no) o 1 (sì)"},
      {3, L"case", L"Valore non valido: 0 (no) o 1 (sì)"}}},
    {"CallersSeparatedByBlankOrComma",
     "codice POD;numeri\r\nIT001;3331234567 3479876543\r\nIT002;333123, 347987\r\n",
     {{2, L"numeri",
       kTooMany + L". Per più numeri in una cella separarli con \";\": \"3331234567;3479876543\" "
                  L"(tra virgolette se il file usa \";\" come separatore)"},
      {3, L"numeri",
       L"Chiamante abilitato non valido: 333123, 347987 (solo cifre da 0 a 9). Per più numeri in "
       L"una cella separarli con \";\": \"3331234567;3479876543\" (tra virgolette se il file "
       L"usa \";\" come separatore)"}}},
    {"TooManyCallers",
     "codice POD;numeri\r\nIT001;\"1;2;3;4;5;6;7;8;9;10;11\"\r\n",
     {{2, L"numeri", L"Non inserire più di 10 chiamanti abilitati"}}},
    {"ControlCharactersInsideQuotes",
     "codice POD;comando distacco;numero SIM\r\n"
     "IT001;\"DISTACCO\r\nrisposta reset =X\";+39\r\n"
     "IT002;\"A\tB\";\"+39\x1B\"\r\n",
     {{2, L"comando distacco", L"Carattere di controllo non ammesso (U+000D)"},
      {3, L"comando distacco", L"Carattere di controllo non ammesso (U+0009)"},
      {3, L"numero SIM", L"Carattere di controllo non ammesso (U+001B)"}}},
    {"CharacterTheDeviceCannotHold",
     "codice POD;comando stato\r\nIT001;stato \xE4\xB8\xAD\r\n",
     {{2, L"comando stato", L"Carattere non ammesso dal dispositivo: \u4E2D"}}},
    {"RepeatedPodInAnyCaseAndRepeatedSim",
     "codice POD;numero SIM\r\n"
     "IT001E1;+39331\r\n"
     "IT001E2;+39332\r\n"
     "it001e1;+39333\r\n"
     "IT001E4;+39332\r\n",
     {{4, L"codice POD", L"Codice POD già nella riga 2"},
      {5, L"numero SIM", L"Numero SIM già nella riga 3"}}},
    // One SIM however the spreadsheet wrote it: as a number, it is one.
    {"OneSimWrittenInEveryWay",
     "codice POD;numero SIM\r\n"
     "IT001E1;+393330000001\r\n"
     "IT001E2;393330000001\r\n"
     "IT001E3;+39 333 0000001\r\n"
     "IT001E4;0039 333-000.0001\r\n"
     "IT001E5;3330000001\r\n",
     {{3, L"numero SIM", L"Numero SIM già nella riga 2"},
      {4, L"numero SIM", L"Numero SIM già nella riga 2"},
      {5, L"numero SIM", L"Numero SIM già nella riga 2"},
      {6, L"numero SIM", L"Numero SIM già nella riga 2"}}},
    {"ConfigurationTooLongForTheFile",
     "codice POD;comando distacco;risposta distacco;risposta stato\r\n"
     "IT001;" +
         std::string(30000, 'a') + ";" + std::string(30000, 'b') + ";" + std::string(6000, 'c') +
         "\r\n",
     {{2, L"", L"Dati di configurazione troppo lunghi per il file"}}},
};

class UnitsFileRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Uses EXPECT throughout, so a file taken by mistake also shows which rows and faults came out.
TEST_P(UnitsFileRefusals, ListEveryFaultAndNoRow) {
  const RefusalCase& c = GetParam();
  const UnitsFileRead read = ReadUnitsFile(c.bytes, DefaultBase());
  EXPECT_FALSE(read.Accepted());
  // One fault refuses the whole file: PodMissingAndTooLong has a good third unit, and it must not
  // be returned either.
  EXPECT_TRUE(read.rows.empty());
  // Compares order and number as well as content, so a fault told twice fails like a missing one.
  EXPECT_EQ(read.faults, c.faults) << FaultList(read);
}

INSTANTIATE_TEST_SUITE_P(Refused, UnitsFileRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A fault in the base has row 0 and the suffix "(configurazione di base)", as no row of the file
// is to blame.
TEST(UnitsFile, ABadBaseFieldIsToldOnceAndOnlyWhenARowTakesIt) {
  ConfigData base = DefaultBase();
  base.ResetReply.clear();
  base.CaseSensitive = L"x";
  // IT001 and IT002 leave "case" empty and take the base's "x", yet it is told once. IT003 has its
  // own valid value. The file has no "risposta reset" column, so all three rows take the empty
  // reply, again told once.
  const UnitsFileRead taken =
      ReadUnitsFile("codice POD;case\r\nIT001;\r\nIT002;\r\nIT003;1\r\n", base);
  EXPECT_EQ(
      taken.faults,
      (std::vector<UnitsFileFault>{
          {0, L"case", L"Valore non valido: 0 (no) o 1 (sì) (configurazione di base)"},
          {0, L"risposta reset", L"Errore messaggio Risposta Reset (configurazione di base)"}}))
      << FaultList(taken);

  // Here both rows fill both columns, so the bad base values reach no unit and the same base is
  // accepted.
  const UnitsFileRead overridden =
      ReadUnitsFile("codice POD;case;risposta reset\r\nIT001;0;R\r\nIT002;1;R\r\n", base);
  EXPECT_TRUE(overridden.Accepted()) << FaultList(overridden);
}

// An empty POD cell falls back to the base like other empty cells. With the default base the same
// cell is refused, as PodMissingAndTooLong shows.
TEST(UnitsFile, ThePodMayComeFromTheBaseForASingleUnit) {
  ConfigData base = DefaultBase();
  base.PodCode = L"IT999";
  const UnitsFileRead one = ReadUnitsFile("codice POD;note\r\n;unico\r\n", base);
  ASSERT_TRUE(one.Accepted()) << FaultList(one);
  EXPECT_EQ(one.rows.at(0).PodCode(), L"IT999");
  // Two rows that both take IT999 collide, and the second is reported as a repeat of row 2.
  const UnitsFileRead two = ReadUnitsFile("codice POD;note\r\n;a\r\n;b\r\n", base);
  EXPECT_EQ(two.faults,
            (std::vector<UnitsFileFault>{{3, L"codice POD", L"Codice POD già nella riga 2"}}));
}

TEST(UnitsFile, TooManyFaultsEndWithTheirCount) {
  std::string bytes = "codice POD;stato\r\n";
  // Each row has a different POD and one bad value, so 250 rows give exactly 250 faults and none
  // for repeated codes.
  for (int i = 0; i < 250; ++i) {
    bytes += "IT" + std::to_string(i) + ";9\r\n";
  }
  const UnitsFileRead read = ReadUnitsFile(bytes, DefaultBase());
  // The list holds the first kMaxUnitsFileFaults faults and one closing entry with the count of
  // the rest.
  ASSERT_EQ(read.faults.size(), kMaxUnitsFileFaults + 1);
  EXPECT_EQ(read.faults[0], (UnitsFileFault{2, L"stato", L"Valore non valido: 0 (no) o 1 (sì)"}));
  // The 50 is the 250 rows minus a limit of 200; changing the limit or the loop means changing
  // this text.
  EXPECT_EQ(read.faults.back(), (UnitsFileFault{0, L"", L"... e altri 50 errori"}));
}

TEST(UnitsFile, FromAPath) {
  TempFolder folder;
  // The accented name checks that the path reaches the file system without being damaged by a
  // conversion.
  const auto path = folder / "unità.csv";
  WriteBytes(path,
             "\xEF\xBB\xBF"
             "codice POD;numeri\r\nIT001;333\r\n");
  const UnitsFileRead read = LoadUnitsFile(path, DefaultBase());
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  EXPECT_EQ(read.rows.at(0).config.Callers, L"333");

  // Never created, so opening it fails, and the message must name the path.
  const auto missing = folder / "manca.csv";
  EXPECT_EQ(
      LoadUnitsFile(missing, DefaultBase()).faults,
      (std::vector<UnitsFileFault>{
          {0, L"", L"Errore nell'apertura del file <" + Utf8ToWide(missing.string()) + L">"}}));
  // A folder in place of a file must end in a refusal; the exact reason is left open.
  EXPECT_FALSE(LoadUnitsFile(folder.Path(), DefaultBase()).Accepted());

  // The bound holds for a file on disk as for bytes in memory.
  const std::string large = "codice POD\r\n" + std::string(kMaxUnitsFileBytes, 'x');
  WriteBytes(path, large);
  const std::vector<UnitsFileFault> tooLarge = {
      {0, L"", L"File delle unità troppo grande: al massimo 4 MiB"}};
  EXPECT_EQ(LoadUnitsFile(path, DefaultBase()).faults, tooLarge);
  // Both ways in must give the same refusal, so neither can be used to get round the size limit.
  EXPECT_EQ(ReadUnitsFile(large, DefaultBase()).faults, tooLarge);
  // Cut to exactly the bound, the file passes the size check and is parsed: the refusal is now
  // about the long run of "x" in row 2, which shows that the limit itself is still allowed.
  WriteBytes(path, large.substr(0, kMaxUnitsFileBytes));
  EXPECT_EQ(LoadUnitsFile(path, DefaultBase()).faults,
            (std::vector<UnitsFileFault>{{2, L"codice POD", kTooMany}}));
}

// ---------------------------------------------------------------------------
// SMS length warnings: listed with the row and column, the file accepted.

// 172 septets once $POD is 15 characters and $IN and $OUT one digit.
const std::wstring kStatusReply172 =
    L"utenza $POD stato - Input=$IN - Output=$OUT - Ingresso 1: porta del quadro aperta, uscita "
    L"1: relè chiuso, utenza alimentata. Per il distacco inviare DISTACCO e il POD";

// Joins the warnings into one text, so a test can compare wording, order and number in a single
// assertion.
std::string WarningList(const UnitsFileRead& read) {
  std::string list;
  for (const UnitsFileWarning& warning : read.warnings) {
    list += WideToUtf8(UnitsFileWarningText(warning)) + "\n";
  }
  return list;
}

TEST(UnitsFile, SmsLengthWarningsAreListedAndTheFileIsAccepted) {
  ConfigData base = DefaultBase();
  base.StatusReply = kStatusReply172;
  // The lengths count $POD as 15 characters whatever the row's code: "DISTACCO UTENZA $POD
  // ATTIVITÀ" is 16 + 15 + 9 = 40, where the real IT002 would give 30. "À" is not in the GSM
  // alphabet and forces UCS-2, while "è" is in it, so the long reset reply is still counted in GSM
  // characters and its 164 exceed the 160 of one SMS. The base's status reply is taken by rows 2,
  // 4 and 5 but warned about once.
  const UnitsFileRead read = ReadUnitsFile(
      "codice POD;comando distacco;risposta stato;risposta reset\r\n"
      "IT001;;;\r\n"
      "IT002;DISTACCO UTENZA $POD ATTIVIT\xC3\x80;stato $IN $OUT;\r\n"
      "IT003;;;Utenza $POD reset $ESITO - Input=$IN - Output=$OUT - Linea verificata dal "
      "dispositivo dopo il riavvio, rel\xC3\xA8 nella condizione precedente allo spegnimento\r\n"
      "IT004;;;\r\n",
      base);
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  // Taken as they are: the unit sends them all the same.
  EXPECT_EQ(read.rows.at(1).config.DisconnectCommand, L"DISTACCO UTENZA $POD ATTIVITÀ");
  // Index 3 is IT004, in row 5 of the sheet: a text that brings a warning is stored unshortened.
  EXPECT_EQ(read.rows.at(3).config.StatusReply, kStatusReply172);
  // The base's text once, however many rows take it; a row's own texts with its row.
  EXPECT_EQ(WarningList(read),
            "Colonna \"risposta stato\": La risposta stato richiede 2 SMS (172 caratteri GSM) "
            "(configurazione di base)\n"
            "Riga 3, colonna \"comando distacco\": Il comando distacco è in UCS-2 per il "
            "carattere «À»: al massimo 70 caratteri per SMS (ora 40, 1 SMS)\n"
            "Riga 4, colonna \"risposta reset\": La risposta reset richiede 2 SMS (164 caratteri "
            "GSM)\n");
}

// Row 2 alone would bring the UCS-2 warning seen in the test above. The bad "stato" in row 3
// refuses the file, and then the faults are reported without it.
TEST(UnitsFile, ARefusedFileHasNoWarnings) {
  const UnitsFileRead read = ReadUnitsFile(
      "codice POD;comando distacco;stato\r\n"
      "IT001;DISTACCO UTENZA $POD ATTIVIT\xC3\x80;1\r\n"
      "IT002;;9\r\n",
      DefaultBase());
  EXPECT_FALSE(read.Accepted());
  EXPECT_EQ(WarningList(read), "");
}

TEST(UnitsFile, TooManyWarningsEndWithTheirCount) {
  std::string bytes = "codice POD;comando reset\r\n";
  for (int i = 0; i < 250; ++i) {
    // The text is the same in each row, but it is the row's own and not the base's, so it is
    // warned about once for each row. "RESET À" is 7 characters, the number in the expected
    // message.
    bytes += "IT" + std::to_string(i) + ";RESET \xC3\x80\r\n";
  }
  const UnitsFileRead read = ReadUnitsFile(bytes, DefaultBase());
  ASSERT_TRUE(read.Accepted()) << FaultList(read);
  const std::wstring reset =
      L"Il comando reset è in UCS-2 per il carattere «À»: al massimo 70 caratteri per SMS (ora 7, "
      L"1 SMS)";
  EXPECT_EQ(read.warnings.at(0), (UnitsFileWarning{2, L"comando reset", reset}));
  // Index i belongs to row i + 2, so the last warning kept, at index limit - 1, is in row limit +
  // 1.
  EXPECT_EQ(
      read.warnings.at(kMaxUnitsFileWarnings - 1),
      (UnitsFileWarning{static_cast<int>(kMaxUnitsFileWarnings) + 1, L"comando reset", reset}));
  // Row 0 and no column, as for the closing entry of the faults; 50 is again 250 minus a limit of
  // 200.
  EXPECT_EQ(read.warnings.at(kMaxUnitsFileWarnings),
            (UnitsFileWarning{0, L"", L"... e altri 50 avvisi"}));
  // The same address means that the closing entry is the last one and nothing follows it.
  EXPECT_EQ(&read.warnings.back(), &read.warnings.at(kMaxUnitsFileWarnings));
}

// Row 0 and an empty column each drop their part of the prefix, and the column's name takes a
// capital when it opens the sentence. With neither, the reason stands alone.
TEST(UnitsFile, FaultTexts) {
  EXPECT_EQ(UnitsFileFaultText({3, L"numeri", L"motivo"}), L"Riga 3, colonna \"numeri\": motivo");
  EXPECT_EQ(UnitsFileFaultText({3, L"", L"motivo"}), L"Riga 3: motivo");
  EXPECT_EQ(UnitsFileFaultText({0, L"stato", L"motivo"}), L"Colonna \"stato\": motivo");
  EXPECT_EQ(UnitsFileFaultText({0, L"", L"motivo"}), L"motivo");
}

// Warnings follow the same pattern as faults, with the text in place of the reason.
TEST(UnitsFile, WarningTexts) {
  EXPECT_EQ(UnitsFileWarningText({3, L"risposta stato", L"avviso"}),
            L"Riga 3, colonna \"risposta stato\": avviso");
  EXPECT_EQ(UnitsFileWarningText({0, L"risposta stato", L"avviso"}),
            L"Colonna \"risposta stato\": avviso");
  EXPECT_EQ(UnitsFileWarningText({0, L"", L"avviso"}), L"avviso");
}

#ifdef TAVIO_SOURCE_DIR
// The example a team copies from the README is a file the station takes.
TEST(UnitsFileTest, TheReadmesExampleIsAccepted) {
  // Opened in binary so that the line ends reach the parser as they are stored.
  std::ifstream readme(std::filesystem::path(TAVIO_SOURCE_DIR) / "README.md", std::ios::binary);
  ASSERT_TRUE(readme);
  // The extra parentheses around the first iterator keep the compiler from reading this line as
  // the declaration of a function.
  const std::string text((std::istreambuf_iterator<char>(readme)),
                         std::istreambuf_iterator<char>());
  // The example is found by its opening fence and exact header, so changing the header in the
  // README means changing it here too.
  const std::string start = "```\ncodice POD;numeri;numero SIM;note\n";
  const std::size_t begin = text.find(start);
  ASSERT_NE(begin, std::string::npos);
  // The search starts 3 characters on, past the opening fence, which would otherwise be found
  // again.
  const std::size_t end = text.find("```", begin + 3);
  ASSERT_NE(end, std::string::npos);
  // Skips the fence and its line break, 4 characters. With begin 100 and end 200 this takes 96
  // characters, from 104 to 199, ending just before the closing fence.
  const std::string example = text.substr(begin + 4, end - begin - 4);
  const UnitsFileRead read = ReadUnitsFile(example, DefaultBase());
  EXPECT_TRUE(read.faults.empty())
      << (read.faults.empty() ? "" : WideToUtf8(read.faults[0].reason));
  // Tied to the number of units in the README's example.
  EXPECT_EQ(read.rows.size(), 3u);
}
#endif

}  // namespace
}  // namespace tavio
