// The device's reply to "config\r", any bytes at all, as the copy before a
// write keeps it. Properties: every line ends in CR LF and no CR or LF stands
// alone; the copy reads as the reply reads, also once written as a file and
// read back; the "OK" that ends a reply is what goes, and only that.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ConfigFile.h"
#include "config/ConfigText.h"
#include "fuzz/FuzzCheck.h"
#include "operations/SafetyNet.h"

namespace {

// Parses `text` when it fits the buffer; the error number, or -1 when it does not fit.
int Parse(std::string_view text, tavio::ConfigData& data) {
  static tavio::ConfigText buffer;
  if (!buffer.Assign(text)) {
    return -1;
  }
  return tavio::ParseConfigText(buffer, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(bytes), size);
  // The reply is the exchange buffer's text: it ends at its first NUL.
  reply = reply.substr(0, reply.find('\0'));
  if (reply.size() >= tavio::kBufferSize) {
    return 0;
  }
  const std::string copy = tavio::DeviceReplyAsConfigText(reply);

  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (copy[i] == '\r') {
      FUZZ_CHECK(i + 1 < copy.size() && copy[i + 1] == '\n');
    } else if (copy[i] == '\n') {
      FUZZ_CHECK(i > 0 && copy[i - 1] == '\r');
    }
  }
  FUZZ_CHECK(copy.empty() || copy.ends_with("\r\n"));
  // Nothing but line ends is added, and at most the final "OK" goes.
  FUZZ_CHECK(copy.size() + 4 >= reply.size());
  FUZZ_CHECK(tavio::DeviceReplyAsConfigText(copy + "OK\r\n") == copy);

  tavio::ConfigData fromReply;
  tavio::ConfigData fromCopy;
  tavio::ConfigData fromFile;
  const int replyError = Parse(reply, fromReply);
  const int copyError = Parse(copy, fromCopy);
  if (replyError >= 0 && copyError >= 0) {
    FUZZ_CHECK(copyError == replyError);
    FUZZ_CHECK(fromCopy == fromReply);
    const std::string fileText = tavio::FileBytesToConfigText(tavio::ConfigTextToFileBytes(copy));
    if (Parse(fileText, fromFile) >= 0) {
      FUZZ_CHECK(fromFile == fromReply);
    }
  }
  return 0;
}
