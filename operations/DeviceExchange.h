#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Buffer.h"
#include "link/Clock.h"
#include "link/Link.h"
#include "operations/FrontEnd.h"

namespace tavio {

// The one buffer that carries each command to the link and the device's reply back.
using ExchangeBuffer = std::array<char, kBufferSize>;

// Time-out values handed to the link.
inline constexpr std::int32_t kCommandTimeout = 3;
inline constexpr std::int32_t kRelayTimeout = 2;
inline constexpr std::int32_t kExecScriptTimeout = 10;
inline constexpr std::int32_t kSendTextTimeout = 5;
inline constexpr std::int32_t kSendBinaryTimeout = 10;

// Expected replies.
inline constexpr std::string_view kReplyOk = "OK";
inline constexpr std::string_view kReplyStart = "--->start";
inline constexpr std::string_view kReplyStop = "--->stop";
inline constexpr std::string_view kFilePrompt = ">>>";

// Texts of the mode sequences.
inline constexpr std::wstring_view kBusyCommunicating = L"Comunicazione in corso ...\nAttendere";
inline constexpr std::wstring_view kBusyScriptMode = L"Tavio in modalità Script";
inline constexpr std::wstring_view kBusyScriptModeReading =
    L"Tavio in modalità Script\nAttesa lettura dati ...";

// An exchange that failed, as far as the tool can tell why.
struct ExchangeFailure {
  int result = kLinkNoReply;  // kLinkNoReply, kLinkFailed or kLinkBadReply
  // The error line the module ended its reply with ("ERROR", "+CME ERROR: 10");
  // empty when the reply was cut short, too long or never came.
  std::string errorLine;
  // The operation's message already says that no reply came (CheckLinkResult).
  bool toldAsNoReply = false;
};

// Whether SendCommand zeroes the whole exchange buffer before copying the command in.
enum class Clear : bool { No = false, Yes = true };
// Whether ProbeScriptMode pauses 200 ms after "vivo\r" (test-mode entry does not).
enum class ProbePause : bool { No = false, Yes = true };

// The shared steps of every exchange with the device: the exchange buffer, the
// commands, the mode sequences, the pacing, the busy box and the message boxes.
// One exists for the whole run; it is used by one operation at a time.
class DeviceExchange {
 public:
  DeviceExchange(Link& link, FrontEnd& frontEnd, Clock& clock, std::wstring programName);
  DeviceExchange(const DeviceExchange&) = delete;
  DeviceExchange& operator=(const DeviceExchange&) = delete;

  // One InviaComando; returns the link's result. The reply is left in the buffer.
  int SendCommand(std::string_view command, std::int32_t timeout, std::string_view expected,
                  Clear clear);
  // One LeggiFile with the command copied over the buffer's start (not cleared).
  int ReadFile(std::string_view command, std::int32_t timeout);
  // One InviaFile: the file-write command, then `text` after the prompt.
  int SendFile(std::string_view command, std::int32_t timeout, std::string_view expected,
               std::string_view text);
  // One InviaFileBin: the file-write command, then `data` after the prompt.
  int SendFileBin(std::string_view command, std::int32_t timeout, std::string_view expected,
                  std::span<const std::uint8_t> data);

  // True when "vivo\r" succeeds and its reply holds "OK".
  bool ProbeScriptMode(ProbePause pause = ProbePause::Yes);
  // Leaves the device in script mode, starting its script when needed.
  bool EnsureScriptMode();
  // Leaves the device in AT mode and shows the busy text with `activityLine`.
  // `clearBeforeAt` is the clear flag of "AT\r" when the script is not running.
  bool EnterAtMode(std::wstring_view activityLine, Clear clearBeforeAt);
  // Starts the control script again from AT mode.
  bool RestoreScriptMode();

  void DelayMs(std::uint32_t milliseconds);
  // The wall-clock time of the session's clock.
  std::chrono::system_clock::time_point Now() const { return clock_.Now(); }

  // Message boxes: the pending window messages are handled first, and the box is task-modal.
  int ShowMessage(unsigned flags, std::wstring_view text, std::wstring_view caption);
  // Caption ProgramName.
  int ShowMessage(unsigned flags, std::wstring_view text);
  // Caption from the string table (empty when the number has no text).
  int ShowMessageRes(unsigned captionId, unsigned flags, std::wstring_view text);
  // A question, shown as ShowMessage shows a message box (caption
  // ProgramName), the front end told which question it is.
  int Ask(Question question, unsigned flags, std::wstring_view text);

  // The busy box; showing it and changing its text also handle pending messages.
  void ShowBusyBox(BusyOwner owner, std::wstring_view text);
  void SetBusyText(std::wstring_view text);
  // Destroys the busy box if it is shown.
  void DestroyBusyBox();
  bool BusyBoxShown() const { return busyShown_; }

  void PumpMessages();

  // The reply: the buffer's text before its first NUL.
  std::string_view Reply() const;
  bool ReplyContains(std::string_view text) const;

  const std::wstring& ProgramName() const { return programName_; }
  FrontEnd& Front() { return frontEnd_; }

  // The text of the last message box with only an OK button (what an
  // operation ended with, for the journal); a result shown some other way is
  // noted with NoteOutcome. Empty after ForgetOutcome.
  const std::wstring& LastOutcome() const { return lastMessage_; }
  void NoteOutcome(std::wstring_view text) { lastMessage_ = text; }
  void ForgetOutcome() { lastMessage_.clear(); }

  // How many exchanges of this run got no answer or lost the line: after
  // one, the unit at the other end may be another.
  std::uint64_t LostExchanges() const { return lostExchanges_; }

  // The first exchange that failed since ForgetFailure: why an operation that
  // stopped at a failed exchange stopped (what failed after it, the restore
  // of script mode or a link that no longer sends to a unit gone, follows
  // from it). The "vivo" of ProbeScriptMode is left out: its failure only
  // tells the mode the device is in.
  const std::optional<ExchangeFailure>& FirstFailure() const { return firstFailure_; }
  void ForgetFailure() { firstFailure_.reset(); }
  // Puts the first failure back as it was before exchanges whose failure
  // tells nothing of the operation (the module's identity, AskModuleIdentity).
  void RestoreFailure(std::optional<ExchangeFailure> failure) {
    firstFailure_ = std::move(failure);
  }
  // The message shown for the last failure says that no reply came.
  void NoteNoReplyTold() {
    if (firstFailure_) {
      firstFailure_->toldAsNoReply = true;
    }
  }

 private:
  // Bounded copy of the command to the buffer's start; counts its length.
  void CopyCommand(std::string_view command);
  // Runs one link call or pause through the front end (see FrontEnd::RunBlocking).
  int RunLinkCall(const std::function<int()>& call);
  // As RunLinkCall, with the transfer's progress shown by the front end.
  int RunTransfer(const std::function<int()>& call);

  Link& link_;
  FrontEnd& frontEnd_;
  Clock& clock_;
  std::wstring programName_;
  // 64 KiB: kept on the heap rather than inside whatever object holds the exchange.
  std::unique_ptr<ExchangeBuffer> buffer_;
  std::int32_t commandLength_ = 0;
  bool busyShown_ = false;
  std::wstring lastMessage_;
  std::uint64_t lostExchanges_ = 0;
  std::optional<ExchangeFailure> firstFailure_;
};

// The busy box of one operation: shown on construction, destroyed at the
// latest when the operation ends.
class BusyBox {
 public:
  BusyBox(DeviceExchange& exchange, BusyOwner owner, std::wstring_view text) : exchange_(exchange) {
    exchange_.ShowBusyBox(owner, text);
  }
  ~BusyBox() { exchange_.DestroyBusyBox(); }
  BusyBox(const BusyBox&) = delete;
  BusyBox& operator=(const BusyBox&) = delete;

  void SetText(std::wstring_view text) { exchange_.SetBusyText(text); }
  void Destroy() { exchange_.DestroyBusyBox(); }

 private:
  DeviceExchange& exchange_;
};

}  // namespace tavio
