#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/Link.h"
#include "tests/support/Timeline.h"

namespace tavio::test {

// One exchange as the link saw it.
struct LinkCall {
  std::string operation;  // "InviaComando", "LeggiFile", "InviaFile" or "InviaFileBin"
  std::string command;    // the bytes before the terminator
  std::int32_t timeout = 0;
  std::string expected;
  bool cleared = false;  // every byte after the command's terminator was zero
  std::string body;      // what InviaFile and InviaFileBin sent after the prompt
};

// The scripted outcome of one exchange.
struct ScriptedReply {
  int result = kLinkDone;
  std::string reply;
  // Runs while the exchange is under way, e.g. to press "Stop lettura".
  std::function<void()> during = {};
};

// An in-process link that answers from a script. Each call goes into the
// timeline as "<operation> <command> timeout=<t> [expected=<e>] cleared|kept
// [body=<n>]". After each reply it leaves a marker behind the reply's
// terminator, so a later command copied in without clearing shows as "kept".
class FakeLink final : public Link {
 public:
  explicit FakeLink(Timeline& timeline) : timeline_(timeline) {}

  // Queues the outcome of the next exchange.
  FakeLink& Answer(int result, std::string reply = {}, std::function<void()> during = {});
  FakeLink& Answer(ScriptedReply reply);

  const std::vector<LinkCall>& Calls() const { return calls_; }
  std::size_t Unused() const { return script_.size(); }

  int OpenCOM(std::uint8_t port, std::uint32_t baud) override;
  void CloseCOM() override;
  int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected) override;
  int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) override;
  int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                std::string_view expected, std::string_view text) override;
  int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected, std::span<const std::uint8_t> data) override;

 private:
  int Exchange(LinkCall call, std::span<char> buffer, std::int32_t length, bool hasExpected);

  Timeline& timeline_;
  std::deque<ScriptedReply> script_;
  std::vector<LinkCall> calls_;
};

}  // namespace tavio::test
