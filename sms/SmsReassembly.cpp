/*
 * Gathers the parts of concatenated SMS and joins them into whole messages. Add files a part under
 * its sender, reference, reference size and total; once as many different part numbers are held as
 * the total says, Join walks the map in number order and the entry is dropped.
 */
#include "sms/SmsReassembly.h"

#include <algorithm>

namespace tavio {
namespace {

ReceivedSms Join(const std::map<std::uint8_t, SmsDeliver>& parts) {
  const SmsDeliver& first = parts.begin()->second;
  ReceivedSms message{.sender = first.sender,
                      .senderType = first.senderType,
                      .encoding = first.encoding,
                      .timeStamp = first.timeStamp,
                      .text = {},
                      .payload = {}};
  // Payloads can be read together only when the parts agree on the encoding; otherwise the text is
  // put together from each part's own text.
  const bool oneEncoding = std::all_of(parts.begin(), parts.end(), [&first](const auto& entry) {
    return entry.second.encoding == first.encoding;
  });
  for (const auto& [number, part] : parts) {
    message.payload.insert(message.payload.end(), part.payload.begin(), part.payload.end());
    if (!oneEncoding) {
      message.text += part.text;
    }
  }
  // Read as one, an escape or a surrogate pair that a sender cut between two
  // parts still makes its character.
  if (oneEncoding) {
    message.text = PayloadText(message.encoding, message.payload);
  }
  return message;
}

}  // namespace

std::optional<ReceivedSms> SmsReassembler::Add(const SmsDeliver& part) {
  if (!part.concatenation || part.concatenation->total == 1) {
    return Join({{1, part}});
  }
  const SmsConcatenation& concatenation = *part.concatenation;
  const Key key{part.sender, concatenation.reference, concatenation.sixteenBitReference,
                concatenation.total};
  auto& parts = pending_[key];
  // A number already held is not inserted again, so repeats do not raise the count: with a total
  // of 3, parts 2, 2 and 1 leave a size of 2.
  parts.try_emplace(concatenation.number, part);
  if (parts.size() < concatenation.total) {
    return std::nullopt;
  }
  ReceivedSms message = Join(parts);
  // Erased only after Join, because `parts` refers into this entry.
  pending_.erase(key);
  return message;
}

}  // namespace tavio
