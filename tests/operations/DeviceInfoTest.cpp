/*
 * Runs OnDeviceInfo against scripted link replies and compares the entire recorded timeline, the
 * outcome and the two texts left in the session. Each row of Cases() is put together from shared
 * prefixes, so a row shows only where it leaves the normal exchange. The suites further down need
 * no link: they hand reply strings straight to ParseSimNumber and OpenInfoDialog. In the link test
 * DirtyBuffer() has to come before Script(), because it uses up one reply of its own and clears
 * the timeline.
 */
#include <optional>
#include <string>

#include "operations/DeviceInfo.h"
#include "tests/operations/DeviceFixture.h"

namespace tavio::test {
namespace {

const std::string kFirmware = "InviaComando firmware\\r timeout=3 expected=OK kept";
const std::string kNumber = "InviaComando numero\\r timeout=3 expected=OK kept";
const std::string kFirmwareReply = "Tavio FW 1.11 \r\nOK\r\n";
const std::string kNumberReply = "+CNUM: \"\",\"+393331234567\",145\r\nOK\r\n";
// Texts from an earlier read, put into the session first. A row that expects them back shows that
// the failed step did not overwrite them.
const std::wstring kOldFirmware = L"vecchio firmware";
const std::wstring kOldNumber = L"vecchio numero";

struct InfoCase {
  std::string name;
  Replies replies;
  Lines expected;
  Outcome outcome;
  std::wstring firmwareText;
  std::wstring numberText;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const InfoCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<InfoCase> Cases() {
  // Five lines: the busy box, the two of the mode step, the new busy text and the firmware
  // command. bothSent adds two, and "info dialog" makes a successful run eight.
  const Lines firmwareSent = Join({{kBusyOpen}, kEnsureRunning, {kBusyReading, kFirmware}});
  // The busy box goes away before a number error is shown, so it belongs to this prefix; the
  // firmware error rows append kBusyDestroyed after their message instead.
  const Lines bothSent = Join({firmwareSent, {kNumber, kBusyDestroyed}});
  const Replies running = kScriptRunning;
  const Replies firmwareRead = Join({running, {{kLinkDone, kFirmwareReply}}});
  const std::wstring firmware = L"Tavio FW 1.11 \r\nOK\r\n";
  const std::wstring number = L"+CNUM: \"\",\"+393331234567\",145\r\nOK\r\n";
  const std::string simError = Message(0, L"Errore nella lettura numero SIM");
  const std::string firmwareError = Message(0, L"Errore nella lettura versione firmware");
  // The texts are kept step by step: when the number read fails, the new firmware text stays in
  // the session beside the old number, although the outcome is Failed.
  return {
      {"BothRead", Join({firmwareRead, {{kLinkDone, kNumberReply}}}),
       Join({bothSent, {"info dialog"}}), Outcome::Done, firmware, number},
      {"ScriptStopped",
       Join({kScriptStopped, {{kLinkDone, kFirmwareReply}, {kLinkDone, kNumberReply}}}),
       Join({{kBusyOpen},
             kEnsureStopped,
             {kBusyReading, kFirmware, kNumber, kBusyDestroyed, "info dialog"}}),
       Outcome::Done, firmware, number},
      {"ModeStepFails", kModeStepFails,
       Join({{kBusyOpen},
             kEnsureStopped,
             {kBusyDestroyed, Message(0, L"Errore nella lettura dati")}}),
       Outcome::Failed, kOldFirmware, kOldNumber},
      // A failed "firmware\r" is reported with the busy box still shown behind.
      {"FirmwareNoReply", Join({running, {{kLinkNoReply, ""}}}),
       Join({firmwareSent,
             {Message(0, L"Mancata risposta al messaggio di lettura versione firmware"),
              kBusyDestroyed}}),
       Outcome::Failed, kOldFirmware, kOldNumber},
      {"FirmwareFailed", Join({running, {{kLinkFailed, ""}}}),
       Join({firmwareSent, {firmwareError, kBusyDestroyed}}), Outcome::Failed, kOldFirmware,
       kOldNumber},
      {"FirmwareBadReply", Join({running, {{kLinkBadReply, ""}}}),
       Join({firmwareSent, {firmwareError, kBusyDestroyed}}), Outcome::Failed, kOldFirmware,
       kOldNumber},
      {"NumberNoReply", Join({firmwareRead, {{kLinkNoReply, ""}}}),
       Join({bothSent, {Message(0, L"Mancata risposta al messaggio di lettura numero SIM")}}),
       Outcome::Failed, firmware, kOldNumber},
      {"NumberFailed", Join({firmwareRead, {{kLinkFailed, ""}}}), Join({bothSent, {simError}}),
       Outcome::Failed, firmware, kOldNumber},
      {"NumberBadReply", Join({firmwareRead, {{kLinkBadReply, ""}}}), Join({bothSent, {simError}}),
       Outcome::Failed, firmware, kOldNumber},
      // Only the results decide: replies without "OK" and results above 3 are accepted.
      {"ResultFourWithoutOk", Join({running, {{4, "1.0"}, {4, "ERROR"}}}),
       Join({bothSent, {"info dialog"}}), Outcome::Done, L"1.0", L"ERROR"},
  };
}

class DeviceInfo : public DeviceFixture, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(DeviceInfo, ExchangeMessagesAndTexts) {
  const InfoCase& c = GetParam();
  session.FirmwareVersionText = kOldFirmware;
  session.SimNumberText = kOldNumber;
  DirtyBuffer();
  Script(c.replies);

  EXPECT_EQ(OnDeviceInfo(session), c.outcome);
  EXPECT_EQ(timeline, c.expected);
  EXPECT_EQ(session.FirmwareVersionText, c.firmwareText);
  EXPECT_EQ(session.SimNumberText, c.numberText);
  EXPECT_FALSE(frontEnd.BusyShown());
  // A reply left over would mean that the operation stopped before a command the row expects.
  EXPECT_EQ(link.Unused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, DeviceInfo, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

struct SimCase {
  std::string name;
  std::wstring reply;
  std::wstring shown;
  // The field with its quotes, while "shown" has them removed. Without a usable second field it is
  // nullopt, not an empty string.
  std::optional<std::wstring> numberField;
};
void PrintTo(const SimCase& c, std::ostream* out) {
  *out << c.name;
}

// The number is the second comma-separated field: in +CNUM: "","123",129 that is "123", shown as
// 123. Commas with nothing between them do not make a field, so "x,,," gives none, while a field
// of four quotes counts and is shown empty.
const SimCase kSimCases[] = {
    {"Number", L"+CNUM: \"\",\"+393331234567\",145\r\nOK\r\n", L"+393331234567",
     L"\"+393331234567\""},
    {"NamedEntry", L"\r\n+CNUM: \"Tavio\",\"3331234567\",129\r\n\r\nOK", L"3331234567",
     L"\"3331234567\""},
    {"CnumWinsOverError", L"ERROR\r\n+CNUM: \"\",\"123\",129", L"123", L"\"123\""},
    {"Error", L"\r\n+CME ERROR: 10\r\n", L"Nessuna SIM", std::nullopt},
    {"NeitherMarker", L"\r\nOK\r\n", L"N/A", std::nullopt},
    {"MarkerIsCaseSensitive", L"+cnum: \"\",\"123\",129", L"N/A", std::nullopt},
    {"NoSecondField", L"+CNUM: nothing more", L"", std::nullopt},
    {"OnlyCommasAfterFirstField", L"+CNUM: x,,,", L"", std::nullopt},
    {"SecondFieldOnlyQuotes", L"+CNUM: \"\",\"\"\"\",129", L"", L"\"\"\"\""},
};

class SimNumber : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimNumber, ParsedAsTheInformationDialogShowsIt) {
  const SimNumberParse parse = ParseSimNumber(GetParam().reply);
  EXPECT_EQ(parse.simNumber, GetParam().shown);
  EXPECT_EQ(parse.numberField, GetParam().numberField);
}

INSTANTIATE_TEST_SUITE_P(Operations, SimNumber, ::testing::ValuesIn(kSimCases),
                         [](const auto& info) { return info.param.name; });

TEST(InfoDialogTest, ShowsTheWholeFirmwareReplyAndKeepsOnlyTheNumberField) {
  const std::wstring firmware = L" 1.11\r\nOK\r\n";
  // Not const, because OpenInfoDialog writes the quoted number field back into it; the firmware
  // text comes through whole.
  std::wstring number = L"+CNUM: \"\",\"+39333\",145\r\nOK";
  const InfoDialogFields fields = OpenInfoDialog(firmware, number);
  EXPECT_EQ(fields.m_firmware, firmware);
  EXPECT_EQ(fields.m_simNumber, L"+39333");
  EXPECT_EQ(number, L"\"+39333\"");

  // With no number field to keep, the reply stays as it was and only the dialog's text changes.
  std::wstring noSim = L"ERROR";
  EXPECT_EQ(OpenInfoDialog(firmware, noSim).m_simNumber, L"Nessuna SIM");
  EXPECT_EQ(noSim, L"ERROR");
}

}  // namespace
}  // namespace tavio::test
