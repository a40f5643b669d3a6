// Replies to "numero\r" of any bytes, read as the information dialog reads them.
// Properties: the SIM number is "Nessuna SIM", "N/A" or a piece of the reply
// without commas and quotes; the dialog keeps the number field in place of a
// "+CNUM:" reply and the whole reply otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "fuzz/FuzzCheck.h"
#include "operations/DeviceInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::wstring reply =
      tavio::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const tavio::SimNumberParse parse = tavio::ParseSimNumber(reply);
  const bool cnum = reply.find(L"+CNUM:") != std::wstring::npos;
  if (!cnum) {
    FUZZ_CHECK(!parse.numberField);
    const bool error = reply.find(L"ERROR") != std::wstring::npos;
    FUZZ_CHECK(parse.simNumber == (error ? L"Nessuna SIM" : L"N/A"));
  } else {
    FUZZ_CHECK(parse.simNumber.find_first_of(L",\"") == std::wstring::npos);
    FUZZ_CHECK(reply.find(parse.simNumber) != std::wstring::npos);
    if (parse.numberField) {
      FUZZ_CHECK(!parse.numberField->empty());
      FUZZ_CHECK(parse.numberField->find(L',') == std::wstring::npos);
      FUZZ_CHECK(parse.numberField->find(parse.simNumber) != std::wstring::npos);
    } else {
      FUZZ_CHECK(parse.simNumber.empty());
    }
  }

  std::wstring simNumberText = reply;
  const tavio::InfoDialogFields fields = tavio::OpenInfoDialog(L"fw", simNumberText);
  FUZZ_CHECK(fields.m_firmware == L"fw");
  FUZZ_CHECK(fields.m_simNumber == parse.simNumber);
  FUZZ_CHECK(simNumberText == parse.numberField.value_or(reply));
  return 0;
}
