/*
 * Carries SMS parts between processes as small files in a folder per number, and separately works
 * out which parts get lost, delayed, doubled or turned round on the way. Post writes a file and
 * renames it into the recipient's mailbox; Take reads a mailbox in name order and deletes what it
 * read. FaultyNetwork touches no files: Put decides a part's fate on entry and leaves it in
 * inFlight_ or, when its message is to be reordered, in held_, and TakeDue hands out what has
 * fallen due. The caller supplies the time to both, and NextDue tells when TakeDue is next worth
 * calling.
 */
#include "sim/SmsNetwork.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/CodePage.h"
#include "base/PhoneNumber.h"

namespace tavio::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartSuffix = ".sms";
// Messages held back for --net-reorder are let go this long after their first
// part came, whole or not (a lost part would hold them for good).
constexpr auto kReorderPatience = std::chrono::seconds(2);

// Returns the rest of the first line that starts with "name=", or an empty string when there is
// none, so a missing field and an empty one look alike. With a line "to=+39333", asking for "to"
// gives "+39333".
std::string Field(std::string_view text, std::string_view name) {
  const std::string key = std::string(name) + "=";
  for (std::size_t at = 0; at < text.size();) {
    // On a last line without a newline find gives npos; min turns that into the end of the text,
    // and the step past it ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with(key)) {
      return std::string(line.substr(key.size()));
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

std::string MailboxName(std::wstring_view number) {
  std::wstring name = InternationalPhoneNumber(number).value_or(std::wstring(number));
  std::string folder;
  for (const wchar_t c : name) {
    // The test against 0x80 comes first: a wider wchar_t cut down to unsigned char would turn into
    // some unrelated character.
    if (c < 0x80 && std::isalnum(static_cast<unsigned char>(c))) {
      folder += static_cast<char>(c);
    }
  }
  // Texts with no ASCII letter or digit share one mailbox. An empty name would make the box the
  // network folder itself.
  return folder.empty() ? "unknown" : folder;
}

SmsMailboxes::SmsMailboxes(fs::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  fs::create_directories(folder_, error);
  // The error from create_directories is not what counts, but whether a folder is there
  // afterwards, so one that existed before will do.
  if (!fs::is_directory(folder_)) {
    throw std::runtime_error("cannot create the SMS network folder " + folder_.string());
  }
}

bool SmsMailboxes::Post(const NetworkPart& part) {
  const fs::path box = folder_ / MailboxName(part.to);
  std::error_code error;
  fs::create_directories(box, error);
  // Named by the time it was sent, so that a mailbox's order is the order
  // of sending across processes; the process and a count keep names apart.
  const auto sentAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  char name[96];
  // Padding the time to 20 digits with zeros makes comparing names as text the same as comparing
  // times, which Take relies on when it sorts.
  std::snprintf(name, sizeof name, "%020lld-%d-%06llu", static_cast<long long>(sentAt),
                static_cast<int>(::getpid()), static_cast<unsigned long long>(++sequence_));
  // Written beside the mailboxes rather than inside one, so Take cannot list it until the rename
  // below.
  const fs::path aside = folder_ / (std::string(".") + name);
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << "from=" << WideToUtf8(part.from) << "\n"
        << "to=" << WideToUtf8(part.to) << "\n"
        << "pdu=" << part.pdu << "\n";
    if (!out) {
      fs::remove(aside, error);
      return false;
    }
  }
  fs::rename(aside, box / (std::string(name) + std::string(kPartSuffix)), error);
  if (error) {
    fs::remove(aside, error);
    return false;
  }
  return true;
}

std::vector<NetworkPart> SmsMailboxes::Take(std::wstring_view number) {
  const fs::path box = folder_ / MailboxName(number);
  std::vector<fs::path> files;
  std::error_code error;
  // A mailbox nobody has posted to has no folder yet: the iterator then reports an error and the
  // result is empty.
  for (fs::directory_iterator entry(box, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == kPartSuffix) {
      files.push_back(entry->path());
    }
  }
  // A directory iterator promises no order; this sort by name is what makes the result oldest
  // first.
  std::sort(files.begin(), files.end());
  std::vector<NetworkPart> parts;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    in.close();
    fs::remove(file, error);
    parts.push_back(
        {Utf8ToWide(Field(text, "from")), Utf8ToWide(Field(text, "to")), Field(text, "pdu")});
  }
  return parts;
}

// Cuts off a trailing ":N" first and then matches what is left, so "sent:2" is the second part of
// what the modem sends, while "sent" keeps partNumber 0. "all:", "all:0" and "all:256" are
// refused, zero because it already stands for every part.
std::optional<PartSelector> ParsePartSelector(std::string_view text) {
  PartSelector selector;
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    const std::string_view number = text.substr(colon + 1);
    int value = 0;
    for (const char c : number) {
      // The limit is checked before the multiplication, so value stays at or below 10009 and a
      // long run of digits cannot overflow int.
      if (c < '0' || c > '9' || value > 1000) {
        return std::nullopt;
      }
      value = value * 10 + (c - '0');
    }
    if (number.empty() || value < 1 || value > 255) {
      return std::nullopt;
    }
    selector.partNumber = value;
    text = text.substr(0, colon);
  }
  if (text == "all") {
    selector.who = PartSelector::Who::All;
  } else if (text == "sent") {
    selector.who = PartSelector::Who::Sent;
  } else if (text == "received") {
    selector.who = PartSelector::Who::Received;
  } else if (const auto number = InternationalPhoneNumber(Utf8ToWide(text))) {
    selector.who = PartSelector::Who::Number;
    selector.number = *number;
  } else {
    return std::nullopt;
  }
  return selector;
}

namespace {

std::vector<PartSelector> Selectors(const std::vector<std::string>& texts) {
  std::vector<PartSelector> selectors;
  for (const std::string& text : texts) {
    if (const auto selector = ParsePartSelector(text)) {
      selectors.push_back(*selector);
    }
  }
  return selectors;
}

}  // namespace

SmsTimeStamp NetworkTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0. The offset goes out in quarter hours, so UTC+1,
  // 3600 seconds, becomes 4 and UTC-3:30 becomes -14.
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(local.tm_gmtoff / (15 * 60))};
}

FaultyNetwork::FaultyNetwork(const SimOptions& options, Recorder recorder)
    : delayMs_(options.netDelayMs),
      lose_(Selectors(options.netLose)),
      duplicate_(Selectors(options.netDuplicate)),
      reorder_(Selectors(options.netReorder)),
      recorder_(std::move(recorder)) {
  // The order of the options is kept, since Put applies the first entry that matches.
  for (const auto& [text, ms] : options.netDelayOn) {
    if (const auto selector = ParsePartSelector(text)) {
      delayOn_.emplace_back(*selector, ms);
    }
  }
}

bool FaultyNetwork::SelectsAny(const std::vector<PartSelector>& selectors, const NetworkPart& part,
                               int partNumber, bool sentByModem) const {
  return std::any_of(selectors.begin(), selectors.end(), [&](const PartSelector& selector) {
    return Selects(selector, part, partNumber, sentByModem);
  });
}

bool FaultyNetwork::Selects(const PartSelector& selector, const NetworkPart& part, int partNumber,
                            bool sentByModem) const {
  // An SMS that is not concatenated comes in as part 1, so "all:1" touches it as well and "all:2"
  // does not.
  if (selector.partNumber != 0 && selector.partNumber != partNumber) {
    return false;
  }
  switch (selector.who) {
    case PartSelector::Who::All:
      return true;
    case PartSelector::Who::Sent:
      return sentByModem;
    case PartSelector::Who::Received:
      return !sentByModem;
    case PartSelector::Who::Number:
      // Compares the sender alone: parts sent to that number are not selected.
      return SamePhoneNumber(selector.number, part.from);
  }
  return false;
}

void FaultyNetwork::Record(std::string_view what, const NetworkPart& part, int partNumber,
                           int total) {
  if (recorder_) {
    recorder_(std::string(what) + " part " + std::to_string(partNumber) + "/" +
              std::to_string(total) + " from " + WideToUtf8(part.from) + " to " +
              WideToUtf8(part.to));
  }
}

void FaultyNetwork::Put(NetworkPart part, bool sentByModem, Clock::time_point now) {
  const DeliverDecoding decoding = DecodeDeliver(part.pdu);
  std::optional<SmsConcatenation> concatenation;
  if (decoding.message) {
    concatenation = decoding.message->concatenation;
  }
  // A PDU that does not decode, or carries no concatenation, counts as part 1 of 1 and still
  // travels on.
  const int number = concatenation ? concatenation->number : 1;
  const int total = concatenation ? concatenation->total : 1;
  // Loss is settled before anything else, so a lost part is neither delayed, doubled nor held. If
  // its message is being reordered, that message stays short of a part and leaves held_ through
  // the patience limit in TakeDue.
  if (SelectsAny(lose_, part, number, sentByModem)) {
    Record("lost", part, number, total);
    return;
  }
  int delayMs = delayMs_;
  // The first matching entry adds to the general delay and the rest are passed over: with delayMs_
  // 100 and the entries "sent" 200 and then "all" 500, a part from the modem waits 300 ms and one
  // to it 600 ms.
  for (const auto& [selector, ms] : delayOn_) {
    if (Selects(selector, part, number, sentByModem)) {
      delayMs += ms;
      break;
    }
  }
  const int copies = SelectsAny(duplicate_, part, number, sentByModem) ? 2 : 1;
  Record(copies == 2 ? "duplicated" : "carried", part, number, total);
  // The flag also guarantees that concatenation has a value wherever it is dereferenced below.
  const bool reorder =
      concatenation && total > 1 && SelectsAny(reorder_, part, number, sentByModem);
  for (int copy = 0; copy < copies; ++copy) {
    InFlight flight{now + std::chrono::milliseconds(delayMs), nextOrder_++, part};
    if (!reorder) {
      Schedule(std::move(flight));
      continue;
    }
    // Keyed by sender, recipient, reference and total, so messages from two senders that happen to
    // use the same reference are kept apart.
    HeldMessage& held = held_[{part.from, part.to, concatenation->reference, concatenation->total}];
    held.total = concatenation->total;
    held.parts.emplace(concatenation->number, std::move(flight));
  }
  if (reorder) {
    const MessageKey key{part.from, part.to, concatenation->reference, concatenation->total};
    if (HeldMessage& held = held_[key]; held.parts.size() == held.total) {
      // Whole: its parts arrive together, the last first.
      Clock::time_point due = now;
      for (const auto& [index, flight] : held.parts) {
        due = std::max(due, flight.due);
      }
      // The parts share the latest due time among them and get fresh order numbers from the last
      // part down. TakeDue sorts equal times by order, so a message of three parts comes out as 3,
      // 2, 1.
      for (auto it = held.parts.rbegin(); it != held.parts.rend(); ++it) {
        it->second.due = due;
        it->second.order = nextOrder_++;
        Schedule(std::move(it->second));
      }
      if (recorder_) {
        recorder_("reordered a message of " + std::to_string(held.total) + " parts from " +
                  WideToUtf8(part.from));
      }
      // Erased last, since held refers into this entry.
      held_.erase(key);
    }
  }
}

void FaultyNetwork::Schedule(InFlight flight) {
  inFlight_.push_back(std::move(flight));
}

std::vector<NetworkPart> FaultyNetwork::TakeDue(Clock::time_point now) {
  // Held messages still short of parts go as they are, in their order.
  for (auto it = held_.begin(); it != held_.end();) {
    Clock::time_point first = Clock::time_point::max();
    for (const auto& [index, flight] : it->second.parts) {
      first = std::min(first, flight.due);
    }
    // Patience counts from the earliest due time, delay included: a part put in at 0 ms with a
    // delay of 500 ms is let go from 2500 ms on.
    if (now < first + kReorderPatience) {
      ++it;
      continue;
    }
    for (auto& [index, flight] : it->second.parts) {
      Schedule(std::move(flight));
    }
    it = held_.erase(it);
  }
  std::vector<InFlight> due;
  std::vector<InFlight> later;
  for (InFlight& flight : inFlight_) {
    (flight.due <= now ? due : later).push_back(std::move(flight));
  }
  inFlight_ = std::move(later);
  // std::sort is not stable, so order has to settle equal due times; without it, parts due
  // together could come out in any sequence.
  std::sort(due.begin(), due.end(), [](const InFlight& a, const InFlight& b) {
    return std::tie(a.due, a.order) < std::tie(b.due, b.order);
  });
  std::vector<NetworkPart> parts;
  for (InFlight& flight : due) {
    parts.push_back(std::move(flight.part));
  }
  return parts;
}

// Held messages count with the moment their patience runs out, as TakeDue reckons it. Without them
// a caller sleeping until NextDue would leave an incomplete message waiting.
std::optional<FaultyNetwork::Clock::time_point> FaultyNetwork::NextDue() const {
  std::optional<Clock::time_point> next;
  for (const InFlight& flight : inFlight_) {
    if (!next || flight.due < *next) {
      next = flight.due;
    }
  }
  for (const auto& [key, held] : held_) {
    for (const auto& [index, flight] : held.parts) {
      const auto giveUp = flight.due + kReorderPatience;
      if (!next || giveUp < *next) {
        next = giveUp;
      }
    }
  }
  return next;
}

}  // namespace tavio::sim
