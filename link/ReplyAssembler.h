#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavio {

enum class ReplyState {
  kPending,   // not complete yet
  kDone,      // the expected text (or the final "OK") arrived
  kError,     // a final error line arrived: "ERROR", "+CME ERROR: ...", "+CMS ERROR: ..."
  kOverflow,  // more than `capacity` bytes and still not complete
};

// A line by which the module ends a reply in error: "ERROR", "+CME ERROR: ...", "+CMS ERROR: ...".
bool IsErrorLine(std::string_view line);

// Puts a device reply together from the chunks that the port delivers, in
// whatever pieces they come, and says when it is complete. Pure: no I/O, no
// clock; the caller owns the time-out.
//
// Rules:
// - An echo of the command (the command's text, then CR, LF or CR LF) at the
//   very start is skipped; the reply is what follows it.
// - Lines end at CR or at LF. A line is compared only once its line end has
//   arrived, so a text such as "OK" inside a longer line never ends a reply
//   early; awaiting an expected text, blanks and tabs at its ends are removed
//   first.
// - Until a line equals the expected text: done. An expected text that ends
//   in '>' is a prompt (">>>"), sent with no line end: a line that starts
//   with it is enough, ended or not.
// - Until the final "OK" (file reads, and the end of a file write): done at
//   the first line that is exactly "OK", nothing before or after it (" OK"
//   is a line of the file).
// - In both, a final error line ends the reply as kError.
// - The reply, the line end that completed it included, is kept up to
//   `capacity` bytes; a byte more while still pending is kOverflow.
class ReplyAssembler {
 public:
  static ReplyAssembler UntilText(std::string_view command, std::string_view expected,
                                  std::size_t capacity);
  static ReplyAssembler UntilFinalOk(std::string_view command, std::size_t capacity);

  ReplyState Feed(std::string_view chunk);
  ReplyState State() const { return state_; }
  // How many bytes of the last chunk were taken; the rest came after the end
  // of the reply (and may start the next one, as the "OK" after a prompt).
  std::size_t Taken() const { return taken_; }

  // The reply so far, without the echo.
  std::string_view Reply() const { return reply_; }

  // The link's result for the state reached: 0 done, 3 error or overflow;
  // while pending (the time-out ran out): 1 when nothing but an echo
  // arrived, 3 for a partial reply.
  int Result() const;

 private:
  enum class Phase { kEcho, kEchoEnd, kEchoEndAfterCr, kReply };

  ReplyAssembler(std::string_view command, std::string_view expected, bool untilFinalOk,
                 std::size_t capacity);
  void Take(char c);
  void CheckLine(std::string_view line, bool ended);

  std::string echo_;
  std::string expected_;
  bool expectPrompt_;
  bool untilFinalOk_;
  std::size_t capacity_;
  Phase phase_;
  std::size_t echoMatched_ = 0;
  std::string reply_;
  std::size_t lineStart_ = 0;
  ReplyState state_ = ReplyState::kPending;
  std::size_t taken_ = 0;
};

}  // namespace tavio
