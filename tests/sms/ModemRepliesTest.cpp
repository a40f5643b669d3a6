#include "sms/ModemReplies.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "sms/SmsPdu.h"
#include "tests/sms/SmsTestSupport.h"

namespace tavio {

void PrintTo(const CmglEntry& entry, std::ostream* out) {
  *out << "+CMGL " << entry.index << ", status " << static_cast<int>(entry.status) << ", \""
       << entry.alpha << "\", " << entry.length << ", " << entry.pdu;
}
void PrintTo(const ModemNumber& number, std::ostream* out) {
  *out << WideToUtf8(number.number) << " type " << number.type.value_or(-1);
}

namespace {

const std::string kHelloHello =
    "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
const std::string kHowAreYou =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

struct CmglCase {
  const char* name;
  std::string reply;
  std::vector<CmglEntry> entries;
};
void PrintTo(const CmglCase& c, std::ostream* out) {
  *out << c.name;
}

class CmglList : public testing::TestWithParam<CmglCase> {};

TEST_P(CmglList, Entries) {
  EXPECT_EQ(ParseCmglList(GetParam().reply), GetParam().entries);
}

constexpr StoredSmsStatus kUnread = StoredSmsStatus::ReceivedUnread;
constexpr StoredSmsStatus kRead = StoredSmsStatus::ReceivedRead;

// The list's form is that of TS 27.005, 3.4.2 (PDU mode).
INSTANTIATE_TEST_SUITE_P(
    Replies, CmglList,
    testing::Values(
        CmglCase{"TwoMessagesAfterTheEcho",
                 "AT+CMGL=4\r\r\n+CMGL: 1,0,,28\r\n" + kHelloHello + "\r\n+CMGL: 2,1,,30\r\n" +
                     kHowAreYou + "\r\n\r\nOK\r\n",
                 {{1, kUnread, "", 28, kHelloHello}, {2, kRead, "", 30, kHowAreYou}}},
        CmglCase{"NoMessages", "AT+CMGL=4\r\r\nOK\r\n", {}},
        CmglCase{"QuotedAlphaWithAComma",
                 "+CMGL: 3,1,\"Casa, ufficio\",28\r\n" + kHelloHello + "\r\nOK\r\n",
                 {{3, kRead, "Casa, ufficio", 28, kHelloHello}}},
        CmglCase{"AlphaLeftOutWithItsComma",
                 "+CMGL: 12,0,28\r\n" + kHelloHello + "\r\nOK\r\n",
                 {{12, kUnread, "", 28, kHelloHello}}},
        CmglCase{"LineFeedsAndBlankLines",
                 "\n+CMGL: 4 , 0 , , 28\n\n" + kHelloHello + "\n\nOK\n",
                 {{4, kUnread, "", 28, kHelloHello}}},
        CmglCase{"StoredSubmitListedToo",
                 "+CMGL: 5,3,,23\r\n0011000B916407281553F80000AA0AE8329BFD4697D9EC37\r\nOK\r\n",
                 {{5, StoredSmsStatus::StoredSent, "", 23,
                   "0011000B916407281553F80000AA0AE8329BFD4697D9EC37"}}},
        CmglCase{"UnreadableEntriesLeftOut",
                 "+CMGL: 1,7,,28\r\n" + kHelloHello +                     // no such status
                     "\r\n+CMGL: 2,\"REC READ\",\"+39333\"\r\nhello\r\n"  // text mode
                     "+CMGL: 3,0,,28\r\n"                                 // no PDU before the next
                     "+CMGL: 4,0,,30\r\n" +
                     kHowAreYou + "\r\n+CMGL: 5,0,,28\r\nOK\r\n",  // no PDU before OK
                 {{4, kUnread, "", 30, kHowAreYou}}}),
    test::kCaseName);

// What the list gives reads as messages.
TEST(CmglList, EachPduDecodes) {
  const std::vector<CmglEntry> entries = ParseCmglList(
      "+CMGL: 1,0,,28\r\n" + kHelloHello + "\r\n+CMGL: 2,1,,30\r\n" + kHowAreYou + "\r\nOK\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(DecodeDeliver(entries[0].pdu).message->text, L"hellohello");
  EXPECT_EQ(DecodeDeliver(entries[1].pdu).message->text, L"How are you?");
}

TEST(CmgsReply, TheMessageReference) {
  const struct {
    std::string reply;
    std::optional<int> reference;
  } cases[] = {
      {"\r\n+CMGS: 12\r\n\r\nOK\r\n", 12},
      {"> \x1A\r\n+CMGS: 255\r\nOK\r\n", 255},
      {"+CMGS: 7,\"26/03/05,08:30:00+04\"\r\nOK\r\n", 7},
      {"\r\n+CMS ERROR: 38\r\n", std::nullopt},
      {"+CMGS: x\r\n", std::nullopt},
      {"+CMGS: -1\r\n", std::nullopt},
      {"+CMGS: 99999999999\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCmgsReply(c.reply), c.reference) << testing::PrintToString(c.reply);
  }
}

TEST(ModemErrorReply, KindCodeAndVerboseText) {
  constexpr ModemErrorKind kMessaging = ModemErrorKind::Messaging;
  constexpr ModemErrorKind kEquipment = ModemErrorKind::Equipment;
  const struct {
    std::string reply;
    std::optional<ModemError> error;
  } cases[] = {
      {"\r\n+CMS ERROR: 38\r\n", ModemError{kMessaging, 38, "38"}},
      {"AT+CMGS=23\r\r\n+CMS ERROR: 304\r\n", ModemError{kMessaging, 304, "304"}},
      {"+CME ERROR: 10\r\n", ModemError{kEquipment, 10, "10"}},
      {"+CME ERROR: SIM not inserted\r\n",
       ModemError{kEquipment, std::nullopt, "SIM not inserted"}},
      {"\r\nERROR\r\n", std::nullopt},
      {"\r\nOK\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseModemError(c.reply), c.error) << testing::PrintToString(c.reply);
  }
}

TEST(CpinReply, ReadyOrWhatTheSimWaitsFor) {
  const std::optional<SimPinState> ready =
      ParseCpinReply("AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n");
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->Ready());
  const std::optional<SimPinState> pin = ParseCpinReply("\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
  ASSERT_TRUE(pin);
  EXPECT_FALSE(pin->Ready());
  EXPECT_EQ(pin->code, "SIM PIN");
  EXPECT_EQ(ParseCpinReply("\r\n+CPIN: \"SIM PUK\"\r\n")->code, "SIM PUK");
  EXPECT_FALSE(ParseCpinReply("\r\n+CME ERROR: 10\r\n"));
}

TEST(RegistrationReply, ReadAndUnsolicitedForms) {
  constexpr RegistrationDomain kCs = RegistrationDomain::CircuitSwitched;
  const struct {
    std::string reply;
    std::optional<NetworkRegistration> registration;
    bool registered;
    bool roaming;
  } cases[] = {
      {"AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK\r\n", NetworkRegistration{kCs, 1}, true, false},
      {"+CREG: 2,5,\"00C3\",\"1234\"\r\nOK\r\n", NetworkRegistration{kCs, 5}, true, true},
      {"+CREG: 0,2\r\nOK\r\n", NetworkRegistration{kCs, 2}, false, false},
      {"\r\n+CREG: 1\r\n", NetworkRegistration{kCs, 1}, true, false},
      {"\r\n+CREG: 5,\"00C3\",\"0001A2B3\",7\r\n", NetworkRegistration{kCs, 5}, true, true},
      {"+CGREG: 0,3\r\nOK\r\n", NetworkRegistration{RegistrationDomain::Packet, 3}, false, false},
      {"+CEREG: 0,1\r\nOK\r\n", NetworkRegistration{RegistrationDomain::Eps, 1}, true, false},
      {"+CEREG: 4,5,\"1A2B\",\"01A2B3C4\",7\r\nOK\r\n",
       NetworkRegistration{RegistrationDomain::Eps, 5}, true, true},
      {"+CREG: x\r\n", std::nullopt, false, false},
      {"\r\nOK\r\n", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    const std::optional<NetworkRegistration> registration = ParseRegistrationReply(c.reply);
    EXPECT_EQ(registration, c.registration) << testing::PrintToString(c.reply);
    if (registration) {
      EXPECT_EQ(registration->Registered(), c.registered) << testing::PrintToString(c.reply);
      EXPECT_EQ(registration->Roaming(), c.roaming) << testing::PrintToString(c.reply);
    }
  }
}

TEST(NumberReplies, ServiceCentreAndOwnNumber) {
  const struct {
    const char* name;
    std::optional<ModemNumber> (*parse)(std::string_view);
    std::string reply;
    std::optional<ModemNumber> number;
  } cases[] = {
      {"Centre", ParseCscaReply, "AT+CSCA?\r\r\n+CSCA: \"+393359609600\",145\r\n\r\nOK\r\n",
       ModemNumber{L"+393359609600", 145}},
      {"CentreWithoutPlus", ParseCscaReply, "+CSCA: \"393359609600\",145\r\nOK\r\n",
       ModemNumber{L"+393359609600", 145}},
      {"NationalCentre", ParseCscaReply, "+CSCA: \"3359609600\",129\r\nOK\r\n",
       ModemNumber{L"3359609600", 129}},
      {"CentreWithoutType", ParseCscaReply, "+CSCA: \"+393359609600\"\r\nOK\r\n",
       ModemNumber{L"+393359609600", std::nullopt}},
      {"NoCentreStored", ParseCscaReply, "+CSCA: \"\",128\r\nOK\r\n", std::nullopt},
      {"OwnNumberNamed", ParseCnumReply,
       "AT+CNUM\r\r\n+CNUM: \"Mio\",\"+393331234567\",145\r\nOK\r\n",
       ModemNumber{L"+393331234567", 145}},
      {"OwnNumberWithoutName", ParseCnumReply, "+CNUM: ,\"3331234567\",129\r\nOK\r\n",
       ModemNumber{L"3331234567", 129}},
      {"FirstLineWithANumber", ParseCnumReply,
       "+CNUM: \"Dati\",\"\",129\r\n+CNUM: \"Voce\",\"393331234567\",145,,4\r\nOK\r\n",
       ModemNumber{L"+393331234567", 145}},
      {"SimWithoutOwnNumber", ParseCnumReply, "AT+CNUM\r\r\nOK\r\n", std::nullopt},
      {"OwnNumberRefused", ParseCnumReply, "\r\n+CME ERROR: 4\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.parse(c.reply), c.number) << c.name;
  }
}

TEST(CmsErrorText, TheCommonCodesInItalian) {
  const struct {
    int code;
    std::wstring text;
  } cases[] = {
      {38, L"rete fuori servizio"},
      {42, L"congestione della rete"},
      {300, L"errore del telefono"},
      {301, L"servizio SMS riservato"},
      {304, L"parametro PDU non valido"},
      {310, L"SIM non inserita"},
      {311, L"PIN della SIM richiesto"},
      {316, L"PUK richiesto"},
      {322, L"memoria piena"},
      {330, L"indirizzo del centro servizi sconosciuto"},
      {332, L"timeout di rete"},
      {340, L"nessun +CNMA atteso"},
      {500, L"errore sconosciuto"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CmsErrorText(c.code), c.text) << c.code;
  }
}

// Each code a modem commonly gives has its own text; another code is told
// by its number.
TEST(CmsErrorText, KnownCodesDifferAndOthersSayTheirNumber) {
  const int known[] = {1,   8,   10,  21,  27,  28,  29,  30,  38,  41,  42,  47,  50,  69,  81,
                       95,  96,  97,  98,  99,  111, 127, 128, 129, 130, 143, 144, 145, 159, 160,
                       161, 175, 176, 192, 193, 194, 195, 196, 197, 198, 199, 208, 209, 210, 211,
                       212, 213, 255, 300, 301, 302, 303, 304, 305, 310, 311, 312, 313, 314, 315,
                       316, 317, 318, 320, 321, 322, 330, 331, 332, 340, 500};
  std::set<std::wstring> texts;
  for (const int code : known) {
    const std::wstring text = CmsErrorText(code);
    EXPECT_EQ(text.find(std::to_wstring(code)), std::wstring::npos) << code;
    EXPECT_TRUE(texts.insert(text).second) << code << " repeats another code's text";
  }
  for (const int code : {0, 2, 306, 499, 512, 600, 9999}) {
    EXPECT_NE(CmsErrorText(code).find(std::to_wstring(code)), std::wstring::npos) << code;
  }
}

}  // namespace
}  // namespace tavio
