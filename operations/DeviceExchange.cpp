#include "operations/DeviceExchange.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "link/ReplyAssembler.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

constexpr std::uint32_t kModeStepPauseMs = 200;

// The reply's last line when it is one of the module's error lines; else empty.
std::string ErrorLineOf(std::string_view reply) {
  const std::size_t end = reply.find_last_not_of("\r\n \t");
  if (end == std::string_view::npos) {
    return {};
  }
  reply = reply.substr(0, end + 1);
  const std::size_t lineEnd = reply.find_last_of("\r\n");
  std::string_view line = lineEnd == std::string_view::npos ? reply : reply.substr(lineEnd + 1);
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
  return IsErrorLine(line) ? std::string(line) : std::string();
}

}  // namespace

DeviceExchange::DeviceExchange(Link& link, FrontEnd& frontEnd, Clock& clock,
                               std::wstring programName)
    : link_(link),
      frontEnd_(frontEnd),
      clock_(clock),
      programName_(std::move(programName)),
      buffer_(std::make_unique<ExchangeBuffer>()) {}

void DeviceExchange::CopyCommand(std::string_view command) {
  // The terminator must fit too: a longer command is cut at the buffer's end.
  const std::size_t count = std::min(command.size(), buffer_->size() - 1);
  std::copy_n(command.begin(), count, buffer_->begin());
  (*buffer_)[count] = '\0';
  commandLength_ = static_cast<std::int32_t>(count);
}

int DeviceExchange::RunLinkCall(const std::function<int()>& call) {
  int result = kLinkFailed;
  frontEnd_.RunBlocking([&] { result = call(); });
  if (result == kLinkNoReply || result == kLinkFailed) {
    ++lostExchanges_;
  }
  if (!firstFailure_ &&
      (result == kLinkNoReply || result == kLinkFailed || result == kLinkBadReply)) {
    firstFailure_ = ExchangeFailure{
        .result = result,
        .errorLine = result == kLinkBadReply ? ErrorLineOf(Reply()) : std::string(),
    };
  }
  return result;
}

int DeviceExchange::RunTransfer(const std::function<int()>& call) {
  // The link reports from the thread that runs the call; the front end takes
  // each report on its own thread.
  link_.SetProgressCallback([this](std::size_t done, std::size_t total) {
    frontEnd_.Post([this, done, total] { frontEnd_.TransferProgress(done, total, false); });
  });
  const int result = RunLinkCall(call);
  link_.SetProgressCallback({});
  frontEnd_.TransferProgress(0, 0, true);
  return result;
}

int DeviceExchange::SendCommand(std::string_view command, std::int32_t timeout,
                                std::string_view expected, Clear clear) {
  if (clear == Clear::Yes) {
    buffer_->fill('\0');
  }
  CopyCommand(command);
  return RunLinkCall(
      [&] { return link_.InviaComando(*buffer_, commandLength_, timeout, expected); });
}

int DeviceExchange::ReadFile(std::string_view command, std::int32_t timeout) {
  CopyCommand(command);
  return RunTransfer([&] { return link_.LeggiFile(*buffer_, commandLength_, timeout); });
}

int DeviceExchange::SendFile(std::string_view command, std::int32_t timeout,
                             std::string_view expected, std::string_view text) {
  CopyCommand(command);
  return RunTransfer(
      [&] { return link_.InviaFile(*buffer_, commandLength_, timeout, expected, text); });
}

int DeviceExchange::SendFileBin(std::string_view command, std::int32_t timeout,
                                std::string_view expected, std::span<const std::uint8_t> data) {
  CopyCommand(command);
  return RunTransfer(
      [&] { return link_.InviaFileBin(*buffer_, commandLength_, timeout, expected, data); });
}

bool DeviceExchange::ProbeScriptMode(ProbePause pause) {
  const std::optional<ExchangeFailure> failureBefore = firstFailure_;
  const int result = SendCommand("vivo\r", kCommandTimeout, kReplyOk, Clear::Yes);
  firstFailure_ = failureBefore;
  if (pause == ProbePause::Yes) {
    DelayMs(kModeStepPauseMs);
  }
  return result == kLinkDone && ReplyContains(kReplyOk);
}

bool DeviceExchange::EnsureScriptMode() {
  if (ProbeScriptMode()) {
    return true;
  }
  // Whatever the reply says, a completed exchange means the script started.
  return SendCommand("AT#execscr\r", kExecScriptTimeout, kReplyStart, Clear::No) == kLinkDone;
}

bool DeviceExchange::EnterAtMode(std::wstring_view activityLine, Clear clearBeforeAt) {
  if (ProbeScriptMode()) {
    SetBusyText(kBusyScriptMode);
    const int watchdog = SendCommand("watchdog\r", kCommandTimeout, kReplyOk, Clear::Yes);
    DelayMs(kModeStepPauseMs);
    if (watchdog != kLinkDone) {
      return false;
    }
    const int stop = SendCommand("stop\r", kCommandTimeout, kReplyStop, Clear::Yes);
    DelayMs(kModeStepPauseMs);
    if (stop != kLinkDone) {
      return false;
    }
    SetBusyText(std::wstring(L"Impostazione Tavio in modalità AT\n").append(activityLine));
    return true;
  }
  const int at = SendCommand("AT\r", kCommandTimeout, kReplyOk, clearBeforeAt);
  DelayMs(kModeStepPauseMs);
  if (at != kLinkDone || !ReplyContains(kReplyOk)) {
    return false;
  }
  SetBusyText(std::wstring(L"Tavio in modalità AT\n").append(activityLine));
  return true;
}

bool DeviceExchange::RestoreScriptMode() {
  return SendCommand("AT#execscr\r", kExecScriptTimeout, kReplyStart, Clear::Yes) == kLinkDone;
}

void DeviceExchange::DelayMs(std::uint32_t milliseconds) {
  frontEnd_.RunBlocking([&] { clock_.DelayMs(milliseconds); });
}

int DeviceExchange::ShowMessage(unsigned flags, std::wstring_view text, std::wstring_view caption) {
  PumpMessages();
  if ((flags & kMbButtonMask) == kMbOk) {
    lastMessage_ = text;  // a result, not a question
  }
  return frontEnd_.ShowMessageBox(text, caption, flags | kMbTaskModal);
}

int DeviceExchange::ShowMessage(unsigned flags, std::wstring_view text) {
  return ShowMessage(flags, text, programName_);
}

int DeviceExchange::ShowMessageRes(unsigned captionId, unsigned flags, std::wstring_view text) {
  const std::wstring caption = LoadResString(captionId);
  return ShowMessage(flags, text, caption);
}

int DeviceExchange::Ask(Question question, unsigned flags, std::wstring_view text) {
  PumpMessages();
  return frontEnd_.Ask(question, text, programName_, flags | kMbTaskModal);
}

void DeviceExchange::ShowBusyBox(BusyOwner owner, std::wstring_view text) {
  frontEnd_.ShowBusyBox(owner, text);
  busyShown_ = true;
  PumpMessages();
}

void DeviceExchange::SetBusyText(std::wstring_view text) {
  frontEnd_.SetBusyText(text);
  PumpMessages();
}

void DeviceExchange::DestroyBusyBox() {
  if (busyShown_) {
    busyShown_ = false;
    frontEnd_.DestroyBusyBox();
  }
}

void DeviceExchange::PumpMessages() {
  frontEnd_.PumpMessages();
}

std::string_view DeviceExchange::Reply() const {
  return std::string_view(buffer_->data(), strnlen(buffer_->data(), buffer_->size()));
}

bool DeviceExchange::ReplyContains(std::string_view text) const {
  return Reply().find(text) != std::string_view::npos;
}

}  // namespace tavio
