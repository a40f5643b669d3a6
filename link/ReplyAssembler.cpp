#include "link/ReplyAssembler.h"

#include "link/Link.h"

namespace tavio {

namespace {

// Blanks before a prompt that still leave it a prompt.
constexpr std::size_t kMaxPromptIndent = 16;

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view WithoutLineEnd(std::string_view command) {
  while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) {
    command.remove_suffix(1);
  }
  return command;
}

}  // namespace

bool IsErrorLine(std::string_view line) {
  return line == "ERROR" || line.starts_with("+CME ERROR") || line.starts_with("+CMS ERROR");
}

ReplyAssembler ReplyAssembler::UntilText(std::string_view command, std::string_view expected,
                                         std::size_t capacity) {
  // With nothing to look for, the end of the reply is its final "OK".
  return ReplyAssembler(command, expected, expected.empty(), capacity);
}

ReplyAssembler ReplyAssembler::UntilFinalOk(std::string_view command, std::size_t capacity) {
  return ReplyAssembler(command, {}, true, capacity);
}

ReplyAssembler::ReplyAssembler(std::string_view command, std::string_view expected,
                               bool untilFinalOk, std::size_t capacity)
    : echo_(WithoutLineEnd(command)),
      expected_(untilFinalOk ? "OK" : expected),
      expectPrompt_(!untilFinalOk && expected.ends_with('>')),
      untilFinalOk_(untilFinalOk),
      capacity_(capacity),
      phase_(echo_.empty() ? Phase::kReply : Phase::kEcho) {}

ReplyState ReplyAssembler::Feed(std::string_view chunk) {
  taken_ = 0;
  for (const char c : chunk) {
    if (state_ != ReplyState::kPending) {
      break;
    }
    Take(c);
    ++taken_;
  }
  return state_;
}

void ReplyAssembler::Take(char c) {
  switch (phase_) {
    case Phase::kEcho:
      if (c == echo_[echoMatched_]) {
        if (++echoMatched_ == echo_.size()) {
          phase_ = Phase::kEchoEnd;
        }
        return;
      }
      // Not an echo after all: what matched so far is part of the reply.
      phase_ = Phase::kReply;
      for (const char earlier : std::string_view(echo_).substr(0, echoMatched_)) {
        Take(earlier);
      }
      break;
    case Phase::kEchoEnd:
      if (c == '\r') {
        phase_ = Phase::kEchoEndAfterCr;
        return;
      }
      phase_ = Phase::kReply;
      if (c == '\n') {
        return;
      }
      // The command's text with no line end after it: a reply line that
      // starts with it ("configurazione ..."), kept whole.
      for (const char earlier : echo_) {
        Take(earlier);
      }
      break;
    case Phase::kEchoEndAfterCr:
      phase_ = Phase::kReply;
      if (c == '\n') {
        return;
      }
      break;
    case Phase::kReply:
      break;
  }
  if (state_ != ReplyState::kPending) {
    return;
  }
  if (reply_.size() >= capacity_) {
    state_ = ReplyState::kOverflow;
    return;
  }
  reply_ += c;
  const std::string_view reply(reply_);
  if (c == '\r' || c == '\n') {
    CheckLine(reply.substr(lineStart_, reply.size() - 1 - lineStart_), true);
    lineStart_ = reply_.size();
  } else if (expectPrompt_ && c == expected_.back() &&
             reply.size() - lineStart_ <= expected_.size() + kMaxPromptIndent) {
    // Checked at the byte that can complete it, so the reply ends at the
    // prompt however the bytes are split.
    CheckLine(reply.substr(lineStart_), false);
  }
}

void ReplyAssembler::CheckLine(std::string_view line, bool ended) {
  // A file's own lines come before its final "OK": only a line that is
  // exactly "OK" (or an error line) ends it, so " OK" in a log is log text.
  if (!untilFinalOk_) {
    line = Trim(line);
  }
  if (expectPrompt_ ? (ended ? line.starts_with(expected_) : line == expected_)
                    : (ended && line == expected_)) {
    state_ = ReplyState::kDone;
  } else if (ended && IsErrorLine(line)) {
    state_ = ReplyState::kError;
  }
}

int ReplyAssembler::Result() const {
  switch (state_) {
    case ReplyState::kDone:
      return kLinkDone;
    case ReplyState::kError:
    case ReplyState::kOverflow:
      return kLinkBadReply;
    case ReplyState::kPending:
      break;
  }
  const bool partialEcho = phase_ == Phase::kEcho && echoMatched_ > 0;
  return reply_.empty() && !partialEcho ? kLinkNoReply : kLinkBadReply;
}

}  // namespace tavio
