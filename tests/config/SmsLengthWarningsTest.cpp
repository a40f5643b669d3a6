// The SMS length warnings of the configuration's command and reply texts:
// each measured as the SMS the unit sends or expects, placeholders filled.
#include "config/SmsLengthWarnings.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigFields.h"
#include "tests/config/FieldOfKey.h"

namespace tavio {
namespace {

// The expected warnings below take the address of what this returns, so it has to give a reference
// to the field itself.
const auto& Field = testing_support::FieldOfKey;

struct WarningCase {
  // Ends the test's name, so it must be unique in the suite and hold only letters, digits and
  // underscores.
  const char* name;
  std::string_view key;
  std::wstring text;
  std::optional<std::wstring> warning;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in a failure instead of
// the struct's raw bytes.
void PrintTo(const WarningCase& c, std::ostream* out) {
  *out << c.name;
}

class SmsLengthWarningOfText : public testing::TestWithParam<WarningCase> {};

TEST_P(SmsLengthWarningOfText, MeasuredWithThePlaceholdersAtTheirLongest) {
  // Both sides are optionals, so one comparison covers a text that must give no warning and the
  // exact wording and counts of one that must.
  EXPECT_EQ(SmsLengthWarningText(Field(GetParam().key), GetParam().text), GetParam().warning);
}

// 160 septets: "Per riattivarla inviare RIPRISTINO con il codice POD." ends it.
const std::wstring kDisconnected160 =
    L"Utenza distaccata dal gestore per morosità. Ingresso digitale e uscita relè letti al "
    L"momento del distacco. Per riattivarla inviare RIPRISTINO con il codice POD.";
// 160 septets once filled ($POD 15, $ESITO 12, $IN and $OUT 1 each).
const std::wstring kResetCost160 =
    L"Utenza $POD: reset $ESITO. Ingresso=$IN, uscita=$OUT. Comandi (DISTACCO, RIPRISTINO, "
    L"STATO, RESET) a 0,50 E per messaggio, addebitati sul tuo conto.";

// Searches on after the inserted text, so a replacement is never matched again. `from` must not be
// empty: find would match at each position and the loop would not end.
std::wstring Replaced(std::wstring text, std::wstring_view from, std::wstring_view to) {
  for (auto at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A GSM text holds 160 septets in one SMS and 153 in each part of a longer one; in UCS-2 the
// figures are 70 and 67. So 161 needs 2 SMS, and 160 + 1 + 160 = 321 needs 3, as two parts end at
// 306. One € for one E turns 160 into 161, and a pair of brackets makes it 162. With $POD at 15,
// DISTACCO UTENZA $POD ATTIVITÀ counts 8 + 1 + 6 + 1 + 15 + 1 + 8 = 40.
INSTANTIATE_TEST_SUITE_P(
    Texts, SmsLengthWarningOfText,
    testing::Values(
        WarningCase{"DefaultReplyFitsOneSms", "risposta stato =",
                    L"utenza $POD stato - Input=$IN - Output=$OUT", std::nullopt},
        WarningCase{"Exactly160", "risposta distacco =", kDisconnected160, std::nullopt},
        WarningCase{"OneOver160", "risposta distacco =",
                    Replaced(kDisconnected160, L"RIPRISTINO con", L"RIPRISTINO, con"),
                    L"La risposta distacco richiede 2 SMS (161 caratteri GSM)"},
        WarningCase{"FilledExactly160", "risposta reset =", kResetCost160, std::nullopt},
        WarningCase{"EuroCountsTwo", "risposta reset =", Replaced(kResetCost160, L" E ", L" € "),
                    L"La risposta reset richiede 2 SMS (161 caratteri GSM)"},
        WarningCase{"BracketsCountTwo",
                    "risposta reset =", Replaced(Replaced(kResetCost160, L"(", L"["), L")", L"]"),
                    L"La risposta reset richiede 2 SMS (162 caratteri GSM)"},
        // 152 characters as typed, 164 once the unit fills in its POD code and outcome.
        WarningCase{"PlaceholdersExpandOverTheLimit", "risposta reset =",
                    L"Utenza $POD reset $ESITO - Input=$IN - Output=$OUT - Linea verificata dal "
                    L"dispositivo dopo il riavvio, relè nella condizione precedente allo "
                    L"spegnimento",
                    L"La risposta reset richiede 2 SMS (164 caratteri GSM)"},
        // 175 characters as typed, 120 once each $IN and $OUT is one digit.
        WarningCase{"DigitsShrinkUnderTheLimit", "risposta stato =",
                    L"In=$IN Out=$OUT In=$IN Out=$OUT In=$IN Out=$OUT In=$IN Out=$OUT In=$IN "
                    L"Out=$OUT In=$IN Out=$OUT In=$IN Out=$OUT In=$IN Out=$OUT In=$IN Out=$OUT "
                    L"In=$IN Out=$OUT In=$IN Out=$OUT",
                    std::nullopt},
        WarningCase{"ThreeSms", "risposta stato =", kDisconnected160 + L" " + kDisconnected160,
                    L"La risposta stato richiede 3 SMS (321 caratteri GSM)"},
        WarningCase{"LowerCaseAccentsStayGsm", "risposta ripristino =",
                    L"utenza $POD riattivata: è già così, più o meno, però é giusto", std::nullopt},
        WarningCase{"AccentedCapitalShortStillWarned",
                    "comando distacco =", L"DISTACCO UTENZA $POD ATTIVITÀ",
                    L"Il comando distacco è in UCS-2 per il carattere «À»: al massimo 70 "
                    L"caratteri per SMS (ora 40, 1 SMS)"},
        WarningCase{"AccentedCapitalOver70", "risposta stato =",
                    L"STATO I/O UTENZA $POD: INGRESSO=$IN USCITA=$OUT, VERIFICA DELL'ATTIVITÀ",
                    L"La risposta stato è in UCS-2 per il carattere «À»: al massimo 70 caratteri "
                    L"per SMS (ora 77, 2 SMS)"},
        // É and Ω are in the GSM alphabet: the first character outside it is named.
        WarningCase{"NamesTheFirstCharacterOutsideGsm",
                    "comando ripristino =", L"RIPRISTINO Ω $POD PERCHÉ È TORNATA LA LUCE (ORA Ù)",
                    L"Il comando ripristino è in UCS-2 per il carattere «È»: al massimo 70 "
                    L"caratteri per SMS (ora 61, 1 SMS)"},
        WarningCase{"PodCodeIsNoSmsText", "codice POD =", L"ÀÈÌÒÙ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A $ that opens no placeholder stays: the lone one, and the first of $$POD. $POD gives 15
// characters and $ESITO the 12 of NON ESEGUITO, the figures behind the counts above.
TEST(SmsLengthWarnings, PlaceholdersTakeTheirLongestValues) {
  EXPECT_EQ(FillPlaceholdersAtLongest(L"$POD/$IN/$OUT/$ESITO/$ $$POD"),
            L"XXXXXXXXXXXXXXX/1/1/NON ESEGUITO/$ $XXXXXXXXXXXXXXX");
}

// Each default text must fit one SMS with its placeholders at their longest; a default that grows
// past that fails here.
TEST(SmsLengthWarnings, DefaultsHaveNone) {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"IT001E00012345";
  EXPECT_EQ(SmsLengthWarnings(data), std::vector<SmsLengthWarning>{});
}

// The reply is set before the command, yet the command's warning comes first, so the order does
// not follow the assignments. The count of 40 takes $POD at 15 characters although the code set
// here has 5, which would give 30.
TEST(SmsLengthWarnings, EachTextInTheOrderOfTheFile) {
  ConfigData data;
  SetDefaults(data);
  data.PodCode = L"CITTÀ";  // the unit's code, never measured here
  data.ResetReply = kResetCost160 + L"!";
  data.DisconnectCommand = L"DISTACCO UTENZA $POD ATTIVITÀ";
  const std::vector<SmsLengthWarning> expected{
      {&Field("comando distacco ="),
       L"Il comando distacco è in UCS-2 per il carattere «À»: al massimo 70 caratteri per SMS "
       L"(ora 40, 1 SMS)"},
      {&Field("risposta reset ="), L"La risposta reset richiede 2 SMS (161 caratteri GSM)"},
  };
  EXPECT_EQ(SmsLengthWarnings(data), expected);
}

}  // namespace
}  // namespace tavio
