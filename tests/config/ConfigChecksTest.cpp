// The configuration dialog's checks of a single value, as tavio-cli --set uses them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/ConfigChecks.h"
#include "config/ConfigFields.h"

namespace tavio {
namespace {

const ConfigField& Field(std::string_view key) {
  for (const ConfigField& field : kConfigFields) {
    if (field.key == key) {
      return field;
    }
  }
  throw std::logic_error("no such key");
}

TEST(ConfigChecksTest, RefusesWhatTheDialogRefusesWithItsMessages) {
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
    EXPECT_EQ(CheckFieldValue(Field(c.key), c.value), c.message)
        << c.key << " " << std::string(c.value.begin(), c.value.end());
  }
}

TEST(ConfigChecksTest, WholeRecordChecksComeInTheDialogsOrder) {
  ConfigData data;
  SetDefaults(data);
  EXPECT_EQ(CheckPodCode(data.PodCode), L"Errore dato POD");
  EXPECT_EQ(CheckMessageTexts(data), std::nullopt);
  data.ResetReply.clear();
  data.RestoreCommand.clear();
  EXPECT_EQ(CheckMessageTexts(data), L"Errore messaggio Comando Ripristino");
  EXPECT_EQ(NormalizeCallers(L";123;;456;"), L"123;456");
}

}  // namespace
}  // namespace tavio
