// The signal figures of one unit's measurement: the least, mean and greatest
// level over the passes that gave one, and the state of the last pass.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "operations/StatusReplies.h"
#include "station/UnitRecord.h"

namespace tavio::test {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// One pass as test mode records it: the dBm follows from the "+CSQ:" value.
StatusReading Pass(int second, std::optional<int> rssi, std::wstring operatorName = L"Rete A",
                   std::wstring input = L"ALTO", std::wstring output = L"ASSENTE") {
  // The offset in seconds only sets the passes of one case apart in time.
  StatusReading reading;
  reading.time = system_clock::time_point(seconds(1772353800 + second));
  reading.input = std::move(input);
  reading.output = std::move(output);
  reading.operatorName = std::move(operatorName);
  reading.rssi = rssi;
  reading.ber = rssi ? std::optional<int>(99) : std::nullopt;
  // The expected figures below rest on dBm = 2 × CSQ − 113: 0 gives -113, 10 gives -93 and 31
  // gives -51. Without a CSQ value there is no dBm either.
  reading.dbm = rssi ? SignalDbm(*rssi) : std::nullopt;
  return reading;
}

// An empty optional means no pass gave a level, which differs from a level of 0. The means are
// doubles because they can fall between two whole levels.
struct FiguresCase {
  std::string name;
  std::vector<StatusReading> readings;
  std::optional<int> csqMin;
  std::optional<double> csqMean;
  std::optional<int> csqMax;
  std::optional<int> dbmMin;
  std::optional<double> dbmMean;
  std::optional<int> dbmMax;
  std::wstring operatorName;
  std::wstring input;
  std::wstring output;
};

// GoogleTest finds this by argument-dependent lookup and names the case in a failure instead of
// dumping its bytes.
void PrintTo(const FiguresCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalFiguresOf : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(SignalFiguresOf, LevelsOverThePassesThatGaveOneStateOfTheLast) {
  const FiguresCase& c = GetParam();
  const SignalFigures figures = FiguresOf(c.readings);
  // The readings are kept whole and in order, including passes without a level that the figures
  // leave out.
  EXPECT_EQ(figures.readings, c.readings);
  EXPECT_EQ(figures.csqMin, c.csqMin);
  EXPECT_EQ(figures.csqMax, c.csqMax);
  EXPECT_EQ(figures.dbmMin, c.dbmMin);
  EXPECT_EQ(figures.dbmMax, c.dbmMax);
  // Presence is asserted first, and fatally: the comparison below dereferences both means, but
  // tests only the expected one.
  ASSERT_EQ(figures.csqMean.has_value(), c.csqMean.has_value());
  if (c.csqMean) {
    EXPECT_DOUBLE_EQ(*figures.csqMean, *c.csqMean);
  }
  ASSERT_EQ(figures.dbmMean.has_value(), c.dbmMean.has_value());
  if (c.dbmMean) {
    EXPECT_DOUBLE_EQ(*figures.dbmMean, *c.dbmMean);
  }
  EXPECT_EQ(figures.operatorName, c.operatorName);
  EXPECT_EQ(figures.input, c.input);
  EXPECT_EQ(figures.output, c.output);
}

// UnknownLevelLeftOut averages two of its four passes: (8 + 12) / 2 = 10 and (-97 - 89) / 2 = -93.
// In NoCsqReply the 0 is a real level and counts, so the mean is (0 + 31) / 2 = 15.5, while the
// pass without a reply drops out of the divisor too. One CSQ step is 2 dBm, hence -92 between 10
// and 11.
const FiguresCase kFiguresCases[] = {
    {"NoPass", {}, {}, {}, {}, {}, {}, {}, L"", L"", L""},
    {"EveryPassALevel",
     {Pass(0, 10), Pass(2, 20), Pass(4, 15)},
     10,
     15.0,
     20,
     -93,
     -83.0,
     -73,
     L"Rete A",
     L"ALTO",
     L"ASSENTE"},
    {"MeanBetweenLevels",
     {Pass(0, 10), Pass(2, 11)},
     10,
     10.5,
     11,
     -93,
     -92.0,
     -91,
     L"Rete A",
     L"ALTO",
     L"ASSENTE"},
    // 99: the module knows no level; that pass counts for neither figure.
    {"UnknownLevelLeftOut",
     {Pass(0, 99), Pass(2, 8), Pass(4, 12), Pass(6, 99)},
     8,
     10.0,
     12,
     -97,
     -93.0,
     -89,
     L"Rete A",
     L"ALTO",
     L"ASSENTE"},
    {"NoCsqReply",
     {Pass(0, 0), Pass(2, std::nullopt), Pass(4, 31)},
     0,
     15.5,
     31,
     -113,
     -82.0,
     -51,
     L"Rete A",
     L"ALTO",
     L"ASSENTE"},
    {"NoPassALevel",
     {Pass(0, 99, L"Nessuna rete"), Pass(2, std::nullopt, L"Nessuna rete", L"BASSO", L"N/A")},
     {},
     {},
     {},
     {},
     {},
     {},
     L"Nessuna rete",
     L"BASSO",
     L"N/A"},
    // The state is the last pass's, even when an earlier pass gave the level.
    {"StateOfTheLastPass",
     {Pass(0, 14, L"Rete A", L"ALTO", L"ASSENTE"), Pass(2, 99, L"Rete B", L"BASSO", L"PRESENTE")},
     14,
     14.0,
     14,
     -85,
     -85.0,
     -85,
     L"Rete B",
     L"BASSO",
     L"PRESENTE"},
};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(UnitRecord, SignalFiguresOf, ::testing::ValuesIn(kFiguresCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavio::test
