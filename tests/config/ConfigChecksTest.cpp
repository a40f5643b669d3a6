// The configuration dialog's checks of a single value, as tavio-cli --set uses them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/ConfigChecks.h"
#include "config/ConfigFields.h"
#include "tests/config/FieldOfKey.h"

namespace tavio {
namespace {

// An unknown key throws, so a misspelt one in a table fails its test instead of going unnoticed.
const auto& Field = testing_support::FieldOfKey;

TEST(ConfigChecksTest, RefusesWhatTheDialogRefusesWithItsMessages) {
  // No message means the value is accepted. Limits are tested on both sides: 15 characters pass
  // and 16 do not, 10 callers pass and 11 do not. For callers the 15 counts per number: two
  // numbers of ten digits with their separator make 21 characters and pass.
  const struct {
    std::string_view key;
    std::wstring value;
    std::optional<std::wstring> message;
  } cases[] = {
      {"codice POD =", L"IT001E00012345", std::nullopt},
      {"codice POD =", L"123456789012345", std::nullopt},
      {"codice POD =", L"", L"Errore dato POD"},
      {"codice POD =", L"1234567890123456", L"Non immettere più di 15 caratteri."},
      {"numeri =", L"3331234567;3337654321", std::nullopt},
      {"numeri =", L"", std::nullopt},  // allowed; the caller asks, as the dialog does
      {"numeri =", L";333;;444;", std::nullopt},
      {"numeri =", L"3331234567890123", L"Non immettere più di 15 caratteri."},
      {"numeri =", L"+39333", L"Chiamante abilitato non valido: +39333 (solo cifre da 0 a 9)"},
      {"numeri =", L"1;2;3;4;5;6;7;8;9;10", std::nullopt},
      {"numeri =", L"1;2;3;4;5;6;7;8;9;10;11", L"Non inserire più di 10 chiamanti abilitati"},
      {"stato =", L"0", std::nullopt},
      {"case =", L"1", std::nullopt},
      {"stato =", L"2", L"Valore non valido: 0 (no) o 1 (sì)"},
      {"case =", L"", L"Valore non valido: 0 (no) o 1 (sì)"},
      {"comando distacco =", L" ", std::nullopt},  // a blank is text, as in the dialog
      {"comando distacco =", L"", L"Errore messaggio Comando Distacco"},
      {"risposta stato =", L"", L"Errore messaggio Risposta Stato I/O"},
      {"risposta reset =", L"", L"Errore messaggio Risposta Reset"},
  };
  for (const auto& c : cases) {
    // The narrowing copy only labels a failure; the text stays readable because the values in this
    // table are ASCII.
    EXPECT_EQ(CheckFieldValue(Field(c.key), c.value), c.message)
        << c.key << " " << std::string(c.value.begin(), c.value.end());
  }
}

// Each value is one line of the configuration text: a CR or LF inside it
// would end the line and start another, which may hold another key. Every
// control character is refused, in every field, before the field's own checks.
TEST(ConfigChecksTest, RefusesControlCharactersInEveryField) {
  // The refused ranges, U+0000 to U+001F and U+007F to U+009F, are tested at their ends, next to
  // the accepted blank, tilde and U+00A0. The NUL case gives its length, 3, because a plain
  // literal would end at the X. Y is no hex digit, so it ends the escape before it.
  const struct {
    const char* name;
    std::wstring value;
    std::optional<std::wstring> message;
  } cases[] = {
      {"CR LF with a second key", L"X\r\nrisposta reset =Y",
       L"Carattere di controllo non ammesso (U+000D)"},
      {"LF", L"X\nY", L"Carattere di controllo non ammesso (U+000A)"},
      {"CR", L"X\rY", L"Carattere di controllo non ammesso (U+000D)"},
      {"TAB", L"X\tY", L"Carattere di controllo non ammesso (U+0009)"},
      {"NUL", std::wstring(L"X\0Y", 3), L"Carattere di controllo non ammesso (U+0000)"},
      {"ESC", L"X\x1BY", L"Carattere di controllo non ammesso (U+001B)"},
      {"U+001F", L"X\x1FY", L"Carattere di controllo non ammesso (U+001F)"},
      {"DEL", L"X\x7FY", L"Carattere di controllo non ammesso (U+007F)"},
      {"C1 NEL", L"X\x85Y", L"Carattere di controllo non ammesso (U+0085)"},
      {"C1 first", L"X\x80Y", L"Carattere di controllo non ammesso (U+0080)"},
      {"C1 last", L"X\x9FY", L"Carattere di controllo non ammesso (U+009F)"},
      {"blank", L"X Y", std::nullopt},
      {"tilde before DEL", L"X~Y", std::nullopt},
      {"no-break space after C1", L"X\xA0Y", std::nullopt},
      {"accented letter and euro", L"citt\u00E0 \u20AC", std::nullopt},
  };
  for (const ConfigField& field : kConfigFields) {
    for (const auto& c : cases) {
      // Callers takes digits and the two switches take 0 or 1, so a value without control
      // characters, such as X Y, would still be refused there for another reason.
      const bool digitsOrSwitch = field.member == &ConfigData::Callers ||
                                  field.member == &ConfigData::RestoreRelayState ||
                                  field.member == &ConfigData::CaseSensitive;
      if (digitsOrSwitch && !c.message) {
        continue;  // refused by their own checks, shown above
      }
      // In the POD field the first case has 20 characters, over the limit of 15, yet the message
      // names the control character: that check must come first.
      EXPECT_EQ(CheckFieldValue(field, c.value), c.message) << field.key << " " << c.name;
    }
  }
  EXPECT_EQ(CheckNoControlCharacters(L"a\tb\nc"), L"Carattere di controllo non ammesso (U+0009)")
      << "the first one is named";
}

TEST(ConfigChecksTest, WholeRecordChecksComeInTheDialogsOrder) {
  ConfigData data;
  SetDefaults(data);
  // The default POD code is empty. CheckPodCode refuses it, while CheckMessageTexts leaves it out.
  EXPECT_EQ(CheckPodCode(data.PodCode), L"Errore dato POD");
  EXPECT_EQ(CheckMessageTexts(data), std::nullopt);
  data.ResetReply.clear();
  data.RestoreCommand.clear();
  // Both texts are empty now. The command is reported although the reply was cleared first, so the
  // order of the checks decides, and only one message comes back.
  EXPECT_EQ(CheckMessageTexts(data), L"Errore messaggio Comando Ripristino");
  // Empty entries are dropped at the start, in the middle and at the end.
  EXPECT_EQ(NormalizeCallers(L";123;;456;"), L"123;456");
}

}  // namespace
}  // namespace tavio
