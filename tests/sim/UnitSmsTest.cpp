// What a simulated unit does with an SMS: whom it serves, how it matches a
// command, what it answers and how the relay moves.
#include "sim/UnitSms.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/CodePage.h"
#include "sim/DeviceState.h"

namespace tavio::sim {
namespace {

using Command = UnitSmsAnswer::Command;

// The factory configuration with a POD code, callers and "case".
std::string Config(std::string_view callers, std::string_view caseValue = "1") {
  std::string config = WithPodCode(FactoryConfigText(), "IT001E00000001");
  const auto replaceLine = [&config](std::string_view key, std::string_view value) {
    const std::size_t at = config.find(key);
    const std::size_t end = config.find("\r\n", at);
    config.replace(at, end - at, std::string(key) + std::string(value));
  };
  replaceLine("numeri =", callers);
  replaceLine("case =", caseValue);
  return config;
}

struct SmsCase {
  const char* name;
  std::string config;
  std::wstring sender;
  std::wstring text;
  int relayBefore;
  Command command;
  std::wstring reply;
  int relayAfter;
};
void PrintTo(const SmsCase& c, std::ostream* out) {
  *out << c.name;
}

class UnitAnswers : public testing::TestWithParam<SmsCase> {};

TEST_P(UnitAnswers, AsItsConfigurationSays) {
  const SmsCase& c = GetParam();
  const UnitSmsAnswer answer = AnswerUnitSms(c.config, c.sender, c.text, 1, c.relayBefore);
  EXPECT_EQ(answer.command, c.command) << answer.why;
  EXPECT_EQ(answer.reply, c.reply);
  EXPECT_EQ(answer.relay, c.relayAfter);
}

const std::string kCallers = "3409990000;+39 333 1234567";
const std::wstring kModem = L"+393409990000";

INSTANTIATE_TEST_SUITE_P(
    Sim, UnitAnswers,
    testing::Values(
        SmsCase{"StatusFromACallerWrittenNationally", Config(kCallers), kModem,
                L"utenza IT001E00000001 stato Input - Output", 0, Command::Status,
                L"utenza IT001E00000001 stato - Input=1 - Output=0", 0},
        SmsCase{"CallerWrittenWithBlanks", Config(kCallers), L"+393331234567",
                L"utenza IT001E00000001 stato Input - Output", 1, Command::Status,
                L"utenza IT001E00000001 stato - Input=1 - Output=1", 1},
        SmsCase{"CallerWrittenWith0039", Config("00393409990000"), kModem,
                L"utenza IT001E00000001 stato Input - Output", 0, Command::Status,
                L"utenza IT001E00000001 stato - Input=1 - Output=0", 0},
        SmsCase{"CallerNotEnabled", Config(kCallers), L"+393480000000",
                L"utenza IT001E00000001 stato Input - Output", 0, Command::None, L"", 0},
        SmsCase{"NoCallerEnabled", Config(""), kModem,
                L"utenza IT001E00000001 stato Input - Output", 0, Command::None, L"", 0},
        SmsCase{"ANameIsNoCaller", Config(kCallers), L"Gestore",
                L"utenza IT001E00000001 stato Input - Output", 0, Command::None, L"", 0},
        SmsCase{"DisconnectSwitchesTheRelayOn", Config(kCallers), kModem,
                L"DISTACCO utenza IT001E00000001", 0, Command::Disconnect,
                L"utenza IT001E00000001 distaccata - Input=1 - Output=1", 1},
        SmsCase{"RestoreSwitchesItOff", Config(kCallers), kModem,
                L"RIPRISTINO utenza IT001E00000001", 1, Command::Restore,
                L"utenza IT001E00000001 ripristinata - Input=1 - Output=0", 0},
        SmsCase{"ResetTellsItsOutcome", Config(kCallers), kModem, L"RESET utenza IT001E00000001", 1,
                Command::Reset, L"utenza IT001E00000001 RESET ESEGUITO - Input=1 - Output=1", 1},
        SmsCase{"CaseOnRefusesOtherCapitals", Config(kCallers, "1"), kModem,
                L"distacco utenza it001e00000001", 0, Command::None, L"", 0},
        SmsCase{"CaseOffTakesThem", Config(kCallers, "0"), kModem,
                L"distacco utenza it001e00000001", 0, Command::Disconnect,
                L"utenza IT001E00000001 distaccata - Input=1 - Output=1", 1},
        SmsCase{"AnyOtherCaseValueIsOn", Config(kCallers, "si"), kModem,
                L"distacco UTENZA IT001E00000001", 0, Command::None, L"", 0},
        SmsCase{"AnotherPodIsNoCommand", Config(kCallers), kModem,
                L"DISTACCO utenza IT001E00000002", 0, Command::None, L"", 0},
        SmsCase{"APartOfTheCommandIsNone", Config(kCallers), kModem, L"DISTACCO utenza", 0,
                Command::None, L"", 0},
        SmsCase{"ATrailingBlankIsNone", Config(kCallers), kModem,
                L"DISTACCO utenza IT001E00000001 ", 0, Command::None, L"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnitAnswers, OwnTextsWithPlaceholdersAnywhereAndOtherDollars) {
  std::string config = Config("3409990000", "0");
  const std::string statusCommand = "comando stato =utenza $POD stato Input - Output";
  config.replace(config.find(statusCommand), statusCommand.size(),
                 "comando stato =\xC8 $POD?");  // "È", as the file's code page writes it
  const std::string statusReply = "risposta stato =utenza $POD stato - Input=$IN - Output=$OUT";
  config.replace(config.find(statusReply), statusReply.size(),
                 "risposta stato =$OUT$IN $POD costa 5$ ($X) $IN");
  // "case" off folds accented letters too.
  const UnitSmsAnswer answer = AnswerUnitSms(config, kModem, L"\u00E8 it001e00000001?", 0, 1);
  EXPECT_EQ(answer.command, Command::Status);
  EXPECT_EQ(answer.reply, L"10 IT001E00000001 costa 5$ ($X) 0");
}

TEST(ConfigValues, TheFirstLineOfTheKeyTrimmed) {
  const std::string config = "codice POD = IT9 \r\nnumeri =1;2\r\nnumeri =3\r\n";
  EXPECT_EQ(ConfigValue(config, "codice POD ="), L"IT9");
  EXPECT_EQ(ConfigValue(config, "numeri ="), L"1;2");
  EXPECT_EQ(ConfigValue(config, "case ="), L"");
}

}  // namespace
}  // namespace tavio::sim
