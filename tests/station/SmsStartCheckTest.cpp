/*
 * Checks which queued rows lack the SMS modem's number among their callers, and the refusal text
 * naming them. Each test builds a UnitQueue whose rows differ in their callers, then gives it with
 * the modem's number to RowsWithoutModemCaller or ModemCallerRefusal. No such row means an empty
 * list and an empty text.
 */
#include "station/SmsStartCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CodePage.h"
#include "tests/support/UnitsRow.h"

namespace tavio::test {
namespace {

constexpr std::wstring_view kModem = L"+393401234567";

UnitsFileRow RowWithCallers(int row, std::wstring pod, std::wstring callers) {
  UnitsFileRow unit = UnitsRow(row, std::move(pod));
  unit.config.Callers = std::move(callers);
  return unit;
}

// The same number stands as +393401234567, 3401234567 and 00393401234567, alone or on either side
// of a ";".
TEST(SmsStartCheck, EveryRowWithTheModemInAnyFormStarts) {
  const UnitQueue queue({RowWithCallers(2, L"IT001E00000001", L"3331111111;+393401234567"),
                         RowWithCallers(3, L"IT001E00000002", L"3401234567"),
                         RowWithCallers(4, L"IT001E00000003", L"00393401234567;3332222222")});

  EXPECT_TRUE(RowsWithoutModemCaller(queue, kModem).empty());
  EXPECT_EQ(ModemCallerRefusal(queue, kModem), L"");
}

TEST(SmsStartCheck, TheRowsWithoutTheModemAreNamed) {
  const UnitQueue queue({RowWithCallers(2, L"IT001E00000001", L"3401234567"),
                         RowWithCallers(3, L"IT001E00000002", L"3331111111"),
                         RowWithCallers(5, L"IT001E00000003", L""),
                         RowWithCallers(9, L"IT001E00000004", L"340123456")});

  // Row 2 matches without its +39; row 5 has no callers, and row 9's 340123456 is one digit short
  // of 3401234567. The numbers given are the rows' own, not their places in the queue.
  EXPECT_EQ(RowsWithoutModemCaller(queue, kModem), (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(WideToUtf8(ModemCallerRefusal(queue, kModem)),
            "Il numero del modem +393401234567 non è tra i chiamanti abilitati (numeri) delle "
            "righe 3, 5 e 9: i Tavio ignorerebbero il comando della prova SMS");
}

TEST(SmsStartCheck, OneRowIsNamedAlone) {
  const UnitQueue queue({RowWithCallers(2, L"IT001E00000001", L"3401234567"),
                         RowWithCallers(7, L"IT001E00000002", L"3331111111")});

  // One row takes the singular wording, and the modem's number appears as passed in, here without
  // +39.
  EXPECT_EQ(WideToUtf8(ModemCallerRefusal(queue, L"3401234567")),
            "Il numero del modem 3401234567 non è tra i chiamanti abilitati (numeri) della riga "
            "7: il Tavio ignorerebbe il comando della prova SMS");
}

TEST(SmsStartCheck, ARowAlreadyProvisionedNeedsNothing) {
  // Row 2 lacks the modem, but its POD code is in the queue's second argument, so it is not named.
  const UnitQueue queue({RowWithCallers(2, L"IT001E00000001", L"3331111111"),
                         RowWithCallers(3, L"IT001E00000002", L"3401234567")},
                        {L"IT001E00000001"});

  EXPECT_TRUE(RowsWithoutModemCaller(queue, kModem).empty());
}

}  // namespace
}  // namespace tavio::test
