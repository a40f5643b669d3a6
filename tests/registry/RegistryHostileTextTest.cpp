// Texts from outside (a scanned POD code, an operator's name, a device's
// reply) only ever reach the database as bound parameters: whatever they
// hold comes back as it went in, and the schema is untouched.

#include <gtest/gtest.h>

#include <ostream>

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"
#include "registry/SqliteConnection.h"
#include "station/UnitQueue.h"
#include "tests/registry/RegistryFixture.h"

namespace tavio::test {
namespace {

struct HostileText {
  const char* name;
  std::wstring text;
};
void PrintTo(const HostileText& c, std::ostream* out) {
  *out << c.name;
}

// The range starts at 1 because 0 would be a NUL, and stops at 31; DEL and U+0085 follow, so the
// text has 1 + 31 + 2 + 1 = 35 characters and stays within the 64 allowed for a POD code. The
// letters at both ends keep tabs and line breaks off the edges, where trimming could take them.
std::wstring ControlCharacters() {
  std::wstring text = L"a";
  for (wchar_t c = 1; c < 32; ++c) {
    text += c;
  }
  // The z also ends the hex escape before it, since it is no hex digit.
  return text + L"\x7F\x85z";
}

const std::vector<HostileText> kHostileTexts = {
    {"Quotes", L"O'Brien \"il capo\" `x` ''"},
    {"SqlInjection", L"'); DROP TABLE units; --"},
    {"QuestionMarksAndPercent", L"? ?1 :a @b $c %_ !"},
    {"ControlCharacters", ControlCharacters()},
    {"Unicode", L"Perché ✓ Ünïcödé 中文 \U0001D11E"},
    {"SixtyFourKibibytes", std::wstring(64 * 1024, L'\x00E8')},
};

class HostileTextTest : public RegistryCaseTest<HostileText> {};

TEST_P(HostileTextTest, ComesBackAsItWentInAndChangesNoTable) {
  const std::wstring& text = TestCase().text;
  const auto registry = Open(text);
  ClaimRequest request = Request(L"IT001E00000001", L"+393470000001", text, text);
  request.stationOperator = text;
  const ClaimResult claim = registry->Claim(request);
  ASSERT_TRUE(claim.granted) << WideToUtf8(claim.reason);
  // The false marks the unit as failed, which releases its assignment: that is how the verdict
  // text can come back as the release reason below.
  UnitRecord record = Record(*claim.granted, false, text);
  record.stationOperator = text;
  registry->Finish(*claim.granted, record);
  JournalEntry entry{Now(), text, text, text, text, text, text};
  registry->RecordOperation(entry, text);

  const std::vector<AssignmentView> found = registry->Find(L"IT001E00000001");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().bench.machine, text);
  EXPECT_EQ(found.front().bench.port, text);
  EXPECT_EQ(found.front().stationOperator, text);
  EXPECT_EQ(found.front().releaseReason, text);
  EXPECT_EQ(found.front().releasedBy, text);

  // As a POD code too, where it can be one (at most 64 characters).
  const ClaimResult asPod = registry->Claim(Request(text, L"+393470000002"));
  // The text of 65536 characters takes the else branch, as would one whose key is empty; a text
  // that passes both tests must be granted and comes back trimmed.
  if (text.size() <= 64 && !PodKey(text).empty()) {
    ASSERT_TRUE(asPod.granted) << WideToUtf8(asPod.reason);
    const std::vector<AssignmentView> byPod = registry->Find(L"+393470000002");
    ASSERT_EQ(byPod.size(), 1u);
    EXPECT_EQ(byPod.front().podCode, std::wstring(TrimUnicodeSpace(text)));
  } else {
    EXPECT_EQ(asPod.refusal, ClaimRefusal::NoPodCode);
  }

  bool operationFound = false;
  for (const HistoryEvent& event : registry->History(L"+393470000001")) {
    if (event.kind == HistoryKind::StationUnit) {
      EXPECT_EQ(event.title, text);
    }
  }
  // This connection reads the operations table directly, past the registry's own look-ups. The
  // port holds the hostile text too, so the text also serves as the bound value that selects the
  // row.
  const auto connection = Connect();
  for (const SqlRow& row : connection->Query(
           "SELECT operation, outcome, machine FROM operations WHERE port = ?", {SqlText(text)})) {
    operationFound = true;
    EXPECT_EQ(row.Text(0), text);
    EXPECT_EQ(row.Text(1), text);
    EXPECT_EQ(row.Text(2), text);
  }
  EXPECT_TRUE(operationFound);
  // Had a text run as SQL and dropped the units table, this query would fail; the lowest id still
  // belongs to the unit claimed first.
  EXPECT_EQ(connection->Query("SELECT sim_number FROM units ORDER BY id").front().Text(0),
            L"+393470000001");
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileTextTest,
                         ::testing::Combine(::testing::ValuesIn(BackEnds()),
                                            ::testing::ValuesIn(kHostileTexts)),
                         BackEndCaseName());

}  // namespace
}  // namespace tavio::test
