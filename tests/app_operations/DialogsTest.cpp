// The result dialogs on their own, with device replies the simulator does not give.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "app/Info.h"
#include "app/LogCmd.h"
#include "base/Buffer.h"
#include "tests/app_operations/ToolUnderTest.h"

namespace tavio::test {
namespace {

// One reply to the number query with what the dialog must show and leave behind. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct InfoCase {
  const char* name;
  std::wstring numberReply;
  std::wstring shownNumber;
  std::wstring keptNumberText;  // what the reply text becomes after opening
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const InfoCase& c, std::ostream* out) {
  *out << c.name;
}

class InfoDialogTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoDialogTest, ShowsTheFirmwareWholeAndTheParsedNumber) {
  const InfoCase& c = GetParam();
  const std::wstring firmware = L"Tavio FW 1.11\r\nbuild 7\r\nOK\r\n";
  // A copy, because the dialog rewrites the text it is given and the parameter is const.
  std::wstring numberText = c.numberReply;
  CInfo dialog(firmware, numberText);

  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Informazioni Tavio"));
  EXPECT_EQ(dialog.m_firmware, firmware);
  // The member keeps the reply with its CR LF pairs, while the control shows plain LF.
  EXPECT_EQ(StaticText(&dialog, 1031), QStringLiteral("Tavio FW 1.11\nbuild 7\nOK\n"));
  EXPECT_EQ(dialog.m_simNumber, c.shownNumber);
  EXPECT_EQ(StaticText(&dialog, 1032), QString::fromStdWString(c.shownNumber));
  EXPECT_EQ(numberText, c.keptNumberText);
}

// The number is the second quoted field of +CNUM: it is shown bare but kept with its quotes. A
// +CNUM line wins even after an ERROR line. In the other cases the reply text stays as it was.
INSTANTIATE_TEST_SUITE_P(
    NumberReplies, InfoDialogTest,
    ::testing::Values(InfoCase{"Cnum", L"+CNUM: \"\",\"+393471234567\",145\r\nOK\r\n",
                               L"+393471234567", L"\"+393471234567\""},
                      InfoCase{"CnumAndError", L"ERROR\r\n+CNUM: \"io\",\"3331\",129\r\n", L"3331",
                               L"\"3331\""},
                      InfoCase{"CnumWithoutNumber", L"+CNUM: \"\"", L"", L"+CNUM: \"\""},
                      InfoCase{"ErrorOnly", L"+CME ERROR: 10\r\nOK\r\n", L"Nessuna SIM",
                               L"+CME ERROR: 10\r\nOK\r\n"},
                      InfoCase{"NeitherMarker", L"OK\r\n", L"N/A", L"OK\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogDialogTest, ShowsEveryLineButTheExactOkLinesWithoutEmptyLines) {
  TextBuffer log;
  // CR and LF each end a line, and the empty lines between them vanish. The second and the last
  // line are exactly "OK" and are dropped; "ok", " OK" and "OK " differ by case or a space and
  // stay.
  ASSERT_TRUE(log.Assign("08:15 DISTACCO\r\nOK\r\nok\r\n OK\r\r\n\nOK \n17:40 RIPRISTINO\rOK"));
  CLogCmd dialog(log);

  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Log comandi"));
  // Each line that is kept ends in CR LF, even the last one, whose own ending was a lone CR.
  EXPECT_EQ(dialog.m_logText, L"08:15 DISTACCO\r\nok\r\n OK\r\nOK \r\n17:40 RIPRISTINO\r\n");
  EXPECT_EQ(dialog.m_logEdit->toPlainText(),
            QStringLiteral("08:15 DISTACCO\nok\n OK\nOK \n17:40 RIPRISTINO\n"));
  // The operator may change the text; it is not kept.
  EXPECT_FALSE(dialog.m_logEdit->isReadOnly());
}

}  // namespace
}  // namespace tavio::test
