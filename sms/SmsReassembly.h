#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sms/SmsPdu.h"

namespace tavio {

// A whole received message: one SMS, or every part of a concatenated one.
struct ReceivedSms {
  std::wstring sender;
  std::uint8_t senderType = kInternationalNumber;
  SmsEncoding encoding = SmsEncoding::Gsm7;
  SmsTimeStamp timeStamp;  // of the first part
  std::wstring text;
  std::vector<std::uint8_t> payload;  // the parts' payloads in order
};

// Gathers the parts of concatenated messages as the modem lists them: from
// any sender, in any order, some more than once. A message is whole when
// every part of its sender, reference and total (and the reference's size)
// is in.
class SmsReassembler {
 public:
  // The message `part` completes: a message without concatenation at once,
  // the last missing part's message otherwise. A part already held is
  // ignored.
  std::optional<ReceivedSms> Add(const SmsDeliver& part);

  // True while some message still misses parts.
  bool HasIncomplete() const { return !pending_.empty(); }

 private:
  using Key = std::tuple<std::wstring, std::uint16_t, bool, std::uint8_t>;
  std::map<Key, std::map<std::uint8_t, SmsDeliver>> pending_;
};

}  // namespace tavio
