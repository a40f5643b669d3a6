// The units as they cross from tavio-cli into tavio-paper: every field comes
// back as it was, and a text that is not whole is refused, not half read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigFields.h"
#include "report/PaperRequest.h"
#include "tests/report/SampleUnits.h"

namespace tavio::test {
namespace {

using std::chrono::nanoseconds;

// A unit whose texts hold what a plain text form would trip over: the
// field form's own ':' and ',', digits where a length could be, line ends,
// NUL, a character outside the BMP; a time before 1970 and one to the
// nanosecond; a measurement with passes that gave no level, and means that
// are no short decimals.
UnitRecord AwkwardUnit() {
  UnitRecord unit;
  // About 1.23 seconds before 1970. It compiles only where system_clock counts in nanoseconds or
  // finer, as in libstdc++; a coarser clock would need a cast that loses digits.
  unit.started = std::chrono::system_clock::time_point(nanoseconds(-1'234'567'891));
  unit.ended = kStationMorning + nanoseconds(999'999'999);
  unit.port = L"COM12";
  unit.row = 0;
  unit.podCode = L"12:IT,001";
  unit.simNumber = L"";
  unit.firmwareVersion = L"FW\r\n2.0\t\u00E8";
  unit.backupFile = std::filesystem::path(u8"/home/tecnico/Documenti/Copie/perché 😀,1:2.txt");
  // The length 3 is needed: built from the literal alone, the string would stop at the NUL and
  // hold just "a".
  unit.sent = {{"risposta reset", L"", std::wstring(L"a\0b", 3)}, {"numeri", L"", L"3,:4"}};
  unit.changed = {{"comando stato", L"STATO\n", L"\U0001F600"}};
  unit.readBack = L"Diversa: codice POD, numeri";
  std::vector<StatusReading> readings(3);
  // The three passes differ on purpose: one with a level, one that answered 99 and has no dBm, one
  // with no figures at all.
  readings[0] = {kStationMorning, L"ALTO", L"ASSENTE", L"Rete, Uno", 7, 99, SignalDbm(7)};
  readings[1] = {
      kStationMorning + nanoseconds(1), L"N/A", L"N/A", L"Nessuna rete", 99, 99, std::nullopt};
  readings[2] = {kStationMorning + nanoseconds(2),
                 L"BASSO",
                 L"PRESENTE",
                 L"",
                 std::nullopt,
                 std::nullopt,
                 std::nullopt};
  unit.signal = FiguresOf(readings);
  // Set after FiguresOf, over the means it worked out. The comparison is exact, so a form that
  // wrote 0.333333 would fail; 17 significant digits bring any double back.
  unit.signal->csqMean = 1.0 / 3.0;
  unit.signal->dbmMean = -87.30000000000001;
  unit.stationOperator = L"m.rossi";
  unit.ok = false;
  unit.verdict = L"Misura segnale: segnale debole: CSQ medio 0,3, minimo 10";
  return unit;
}

// A measurement with no pass at all: every figure absent.
UnitRecord UnmeasuredUnit() {
  UnitRecord unit = OkUnit(L"IT001E00099999");
  unit.signal = FiguresOf({});
  return unit;
}

void ExpectSameDifferences(const std::vector<FieldDifference>& got,
                           const std::vector<FieldDifference>& want) {
  // Stops the loop from indexing past a shorter list. An ASSERT leaves only this helper, so the
  // caller goes on to its other fields.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].key);
    EXPECT_EQ(got[i].left, want[i].left) << want[i].key;
    EXPECT_EQ(got[i].right, want[i].right) << want[i].key;
  }
}

void ExpectSameSignal(const SignalFigures& got, const SignalFigures& want) {
  EXPECT_EQ(got.readings, want.readings);
  EXPECT_EQ(got.operatorName, want.operatorName);
  EXPECT_EQ(got.input, want.input);
  EXPECT_EQ(got.output, want.output);
  EXPECT_EQ(got.csqMin, want.csqMin);
  EXPECT_EQ(got.csqMean, want.csqMean);
  EXPECT_EQ(got.csqMax, want.csqMax);
  EXPECT_EQ(got.dbmMin, want.dbmMin);
  EXPECT_EQ(got.dbmMean, want.dbmMean);
  EXPECT_EQ(got.dbmMax, want.dbmMax);
}

// Compares member by member, so a field added to UnitRecord needs its line here, or its loss on
// the way goes unnoticed.
void ExpectSameUnit(const UnitRecord& got, const UnitRecord& want) {
  EXPECT_EQ(got.started, want.started);
  EXPECT_EQ(got.ended, want.ended);
  EXPECT_EQ(got.port, want.port);
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.podCode, want.podCode);
  EXPECT_EQ(got.simNumber, want.simNumber);
  EXPECT_EQ(got.firmwareVersion, want.firmwareVersion);
  EXPECT_EQ(got.backupFile, want.backupFile);
  ExpectSameDifferences(got.sent, want.sent);
  ExpectSameDifferences(got.changed, want.changed);
  EXPECT_EQ(got.readBack, want.readBack);
  // Checked before the figures, since reading an empty optional is undefined.
  ASSERT_EQ(got.signal.has_value(), want.signal.has_value());
  if (want.signal) {
    ExpectSameSignal(*got.signal, *want.signal);
  }
  EXPECT_EQ(got.stationOperator, want.stationOperator);
  EXPECT_EQ(got.ok, want.ok);
  EXPECT_EQ(got.verdict, want.verdict);
  EXPECT_EQ(got.notes, want.notes);
}

std::vector<UnitRecord> SampleUnits() {
  return {OkUnit(), FailedUnit(), AwkwardUnit(), UnmeasuredUnit()};
}

TEST(PaperRequest, EveryFieldOfEveryUnitComesBackInOrder) {
  const std::vector<UnitRecord> units = SampleUnits();
  const std::optional<std::vector<UnitRecord>> back = ParseUnitRecordsText(UnitRecordsText(units));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Names the unit in failures raised inside the helpers: 0 ended OK, 1 failed, 2 is the awkward
    // one, 3 the one without passes.
    SCOPED_TRACE("unit " + std::to_string(i));
    ExpectSameUnit((*back)[i], units[i]);
  }
}

// No units is a value holding an empty list, while a refusal is no value. As the empty text is
// refused too (the cut at 0 below), the text for no units cannot itself be empty.
TEST(PaperRequest, NoUnitsComeBackAsNone) {
  const std::optional<std::vector<UnitRecord>> back = ParseUnitRecordsText(UnitRecordsText({}));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());
}

// The keys come back as views into this build's own configuration table,
// not into the text, which the module's caller frees.
TEST(PaperRequest, KeysPointIntoTheConfigurationTable) {
  std::optional<std::vector<UnitRecord>> back;
  {
    // The text lives only in this block, so a key that pointed into it would dangle by the time it
    // is looked at.
    const std::string text = UnitRecordsText(SampleUnits());
    back = ParseUnitRecordsText(text);
  }
  ASSERT_TRUE(back);
  for (const UnitRecord& unit : *back) {
    for (const FieldDifference& difference : unit.sent) {
      const bool inTable = std::any_of(
          kConfigFields.begin(), kConfigFields.end(),
          [&](const ConfigField& field) { return field.key.data() == difference.key.data(); });
      EXPECT_TRUE(inTable) << difference.key;
    }
  }
}

TEST(PaperRequest, EveryTextCutShortIsRefused) {
  const std::string text = UnitRecordsText(SampleUnits());
  // Runs from the empty text to the one short of only its last character, so even the loss of the
  // closing comma must be noticed.
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(ParseUnitRecordsText(std::string_view(text).substr(0, length)))
        << "cut at " << length << " of " << text.size();
  }
}

struct BrokenCase {
  const char* name;
  std::string from;  // replaced, once, in the text of OkUnit
  std::string to;
};

// Without this, GoogleTest would print the parameter as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* out) {
  *out << c.name;
}

// A field is written as its length, ':', the text and ','; "codice POD" has 10 characters, hence
// "10:codice POD,". Each case breaks one thing: "codice XYZ" also has 10, so only the key is
// wrong, and 9999999999 has its right length of 10 but exceeds the 2147483647 of a 32-bit int.
// Short values such as "1:1," carry the field before them, so that the replacement hits the right
// place.
const BrokenCase kBroken[] = {
    {"UnknownKey", "10:codice POD,", "10:codice XYZ,"},
    {"LengthBeyondTheText", "10:codice POD,", "99999:codice POD,"},
    {"LengthNotANumber", "10:codice POD,", "1x:codice POD,"},
    {"NoCommaAfterTheField", "10:codice POD,", "10:codice POD;"},
    {"FlagNeitherZeroNorOne", "6:mrossi,1:1,", "6:mrossi,1:2,"},
    {"RowNotANumber", "12:/dev/ttyUSB1,1:7,", "12:/dev/ttyUSB1,1:x,"},
    {"RowBeyondAnInt", "12:/dev/ttyUSB1,1:7,", "12:/dev/ttyUSB1,10:9999999999,"},
    {"TextAfterTheLastUnit", "6:mrossi,1:1,2:OK,", "6:mrossi,1:1,2:OK,1:0,"},
};

class PaperRequestBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PaperRequestBroken, IsRefused) {
  const BrokenCase& c = GetParam();
  const std::vector<UnitRecord> units{OkUnit()};
  std::string text = UnitRecordsText(units);
  const std::size_t at = text.find(c.from);
  // If OkUnit or the form changes, `from` may no longer occur; the case then fails here instead of
  // testing an unbroken text.
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, c.from.size(), c.to);
  EXPECT_FALSE(ParseUnitRecordsText(text)) << text;
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique,
// so a new case needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(PaperRequest, PaperRequestBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavio::test
