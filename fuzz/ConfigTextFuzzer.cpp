// Configuration text as the device or a file delivers it, any bytes at all.
// Properties: the error number names the first required field left empty, and
// an accepted configuration written back as text reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/ConfigData.h"
#include "config/ConfigFields.h"
#include "config/ConfigText.h"
#include "fuzz/FuzzCheck.h"

namespace {

int FirstEmptyRequiredField(const tavio::ConfigData& data) {
  for (std::size_t i = tavio::kFirstRequiredField; i < tavio::kConfigFields.size(); ++i) {
    if ((data.*tavio::kConfigFields[i].member).empty()) {
      return static_cast<int>(i - tavio::kFirstRequiredField + 1);
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  // The buffer is static as in the tool: 64 KiB on the stack of every run is waste.
  static tavio::ConfigText text;
  if (!text.Assign(input)) {
    return 0;  // larger than the buffer: the callers refuse it before parsing
  }

  tavio::ConfigData data;
  data.PodCode = L"left over";  // the parse must start from an empty record
  const int error = tavio::ParseConfigText(text, data);
  FUZZ_CHECK(error >= 0 && error <= 10);
  FUZZ_CHECK(error == FirstEmptyRequiredField(data));
  FUZZ_CHECK(data.PodCode != L"left over" || input.find("codice POD =") != std::string_view::npos);

  // Whatever was read, written back and read again gives the same record.
  static tavio::ConfigText again;
  if (const auto length = tavio::FormatConfigText(data, again)) {
    FUZZ_CHECK(*length == again.Text().size());
    tavio::ConfigData reread;
    const int rereadError = tavio::ParseConfigText(again, reread);
    FUZZ_CHECK(reread == data);
    FUZZ_CHECK(rereadError == error);
  }
  return 0;
}
