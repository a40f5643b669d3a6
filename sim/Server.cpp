/*
 * Runs the loop that joins the pty master to a PortPeer: bytes read go to the peer, and the
 * Outputs it returns are written back in order, delayed and paced as asked. Every wait goes
 * through one ppoll wrapper, which also ends early on a stop request. InstallStopSignals has to
 * run before Serve, because it fills the mask those waits use.
 */
#include "sim/Server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "link/LineSpeed.h"

namespace tavio::sim {

namespace {

using Clock = std::chrono::steady_clock;

// One byte at 115200 baud with start and stop bits.
constexpr auto kByteTime = kLineByteTime;
// At 10 bits a byte and 115200 baud, 16 bytes stand for about 1.4 ms of line time.
constexpr std::size_t kPacedChunk = 16;

// Never cleared, so once a stop has come each later wait returns Stopped at once.
volatile sig_atomic_t stopRequested = 0;
sigset_t waitMask;  // the mask during waits: stop signals let through

extern "C" void OnStopSignal(int) {
  stopRequested = 1;
}

// Ready also covers a hang-up or error that poll reports; the read or write that follows then
// meets it.
enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits for `events` on fd (or only for the deadline when fd < 0); the only
// place where a stop signal can arrive.
Wait WaitFor(int fd, short events, std::optional<Clock::time_point> deadline) {
  while (true) {
    if (stopRequested) {
      return Wait::Stopped;
    }
    timespec timeout{};
    timespec* timeoutPointer = nullptr;
    if (deadline) {
      // Worked out anew each round, so an interruption does not lengthen the wait; a deadline
      // already past becomes zero, as ppoll refuses a negative time.
      const auto left = std::max(*deadline - Clock::now(), Clock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      timeoutPointer = &timeout;
    }
    pollfd entry{fd, events, 0};
    // The mask is swapped in and the wait begun as one step, so a stop signal held back since the
    // check above interrupts it at once.
    const int n = ppoll(&entry, fd >= 0 ? 1 : 0, timeoutPointer, &waitMask);
    if (n > 0) {
      return Wait::Ready;
    }
    if (n == 0) {
      return Wait::TimedOut;
    }
    if (errno != EINTR) {
      return Wait::Failed;
    }
  }
}

// Writes every byte, paced at line speed when asked. False when stopped.
bool Send(int master, std::string_view bytes, bool paced) {
  const auto start = Clock::now();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    std::size_t chunk = bytes.size() - sent;
    if (paced) {
      chunk = std::min(chunk, kPacedChunk);
      // Due times count from the start of the whole send, so late wake-ups do not add up: byte 32
      // is due 32 byte times after the start.
      if (WaitFor(-1, 0, start + kByteTime * static_cast<long>(sent)) == Wait::Stopped) {
        return false;
      }
    }
    // A short write just moves the position on. When the pty is full, the wait for room has no
    // deadline: it lasts until the reader takes bytes or a stop comes.
    const ssize_t n = ::write(master, bytes.data() + sent, chunk);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      std::fprintf(stderr, "tavio-sim: write: %s\n", std::strerror(errno));
      return false;
    } else if (WaitFor(master, POLLOUT, std::nullopt) != Wait::Ready) {
      return false;
    }
  }
  return true;
}

// A delay counts from the end of the output before it, and only replies have one. False means a
// stop or a failure; Serve tells them apart by stopRequested.
bool SendAll(int master, const std::vector<Output>& outputs, const SimOptions& options) {
  for (const Output& output : outputs) {
    const int delayMs = output.isReply ? output.delayMs : 0;
    if (delayMs > 0) {
      const auto until = Clock::now() + std::chrono::milliseconds(delayMs);
      if (WaitFor(-1, 0, until) == Wait::Stopped) {
        return false;
      }
    }
    if (!Send(master, output.bytes, options.paced)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask in force until now is saved in waitMask; both signals are then taken out of it, in
  // case they were already blocked at start.
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
}

int Serve(int master, PortPeer& units, const SimOptions& options) {
  std::array<char, 4096> chunk{};
  // While a file body is taken: when it is given up, bytes last arriving.
  std::optional<Clock::time_point> bodyGiveUp;
  while (true) {
    if (!units.InBody()) {
      bodyGiveUp.reset();
    } else if (!bodyGiveUp) {
      bodyGiveUp = Clock::now() + std::chrono::milliseconds(options.bodyTimeoutMs);
    }
    std::optional<Clock::time_point> deadline = units.NextDue();
    if (bodyGiveUp && (!deadline || *bodyGiveUp < *deadline)) {
      deadline = bodyGiveUp;
    }
    switch (WaitFor(master, POLLIN, deadline)) {
      case Wait::Stopped:
        return kExitStopped;
      case Wait::Failed:
        std::fprintf(stderr, "tavio-sim: poll: %s\n", std::strerror(errno));
        return kExitFailure;
      case Wait::TimedOut: {
        // The deadline may have been the peer's or the body's, so the body's is tested on its own;
        // what was due goes out before the abandoned body's answer.
        std::vector<Output> outputs = units.Due();
        if (bodyGiveUp && Clock::now() >= *bodyGiveUp) {
          for (Output& output : units.AbandonBody()) {
            outputs.push_back(std::move(output));
          }
        }
        if (!SendAll(master, outputs, options)) {
          return stopRequested ? kExitStopped : kExitFailure;
        }
        continue;
      }
      case Wait::Ready:
        break;
    }
    const ssize_t n = ::read(master, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        continue;
      }
      std::fprintf(stderr, "tavio-sim: read: %s\n", std::strerror(errno));
      return kExitFailure;
    }
    bodyGiveUp.reset();  // the body's silence counts from its last bytes
    const auto outputs = units.Receive({chunk.data(), static_cast<std::size_t>(n)});
    // Tested before sending, so what the peer returned for the last bytes is dropped.
    if (units.Disconnected()) {
      return kExitDisconnected;
    }
    if (!SendAll(master, outputs, options)) {
      return stopRequested ? kExitStopped : kExitFailure;
    }
    // A tool that never pauses long enough for a time-out must not keep
    // what is due (an SMS arriving, the next dribbled byte) from happening.
    if (const auto due = units.NextDue(); due && Clock::now() >= *due && !units.InBody()) {
      if (!SendAll(master, units.Due(), options)) {
        return stopRequested ? kExitStopped : kExitFailure;
      }
    }
  }
}

}  // namespace tavio::sim
