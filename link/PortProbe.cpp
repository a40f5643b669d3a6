/*
 * Sends one short command to each port and sorts what comes back into a ProbeAnswer. ProbeComPorts
 * starts a thread per port, which goes through the open link for the port in use and otherwise
 * opens the device itself. Both ways lean on ReplyAssembler to tell an answer from an echo or
 * garbage. The threads share the result vector and the callback under one mutex.
 */
#include "link/PortProbe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/LineSpeed.h"
#include "link/Link.h"
#include "link/ReplyAssembler.h"
#include "link/SerialPort.h"

namespace tavio {

namespace {

// Any reply longer than this is not the device's.
constexpr std::size_t kReplyCapacity = 256;

ReplyAssembler ProbeReply() {
  return ReplyAssembler::UntilText(kProbeCommand, "OK", kReplyCapacity);
}

ProbeAnswer AnswerOf(const ReplyAssembler& reply) {
  switch (reply.State()) {
    case ReplyState::kDone:
      return ProbeAnswer::kScriptMode;
    case ReplyState::kError:
      return ProbeAnswer::kAtMode;
    case ReplyState::kOverflow:
      return ProbeAnswer::kNoise;
    case ReplyState::kPending:
      break;
  }
  // Still pending when the wait ended: a bare echo "vivo\r" counts as silence, since the assembler
  // strips it, but half an echo or an unfinished or unknown line is noise.
  return reply.Result() == kLinkNoReply ? ProbeAnswer::kSilent : ProbeAnswer::kNoise;
}

// The table's entry for `answer`; one it lacks is told as a port that could
// not be opened.
const ProbeAnswerWording& WordingOf(ProbeAnswer answer) {
  const auto found = std::ranges::find(kProbeAnswerWordings, answer, &ProbeAnswerWording::answer);
  return found != kProbeAnswerWordings.end() ? *found : kProbeAnswerWordings.back();
}

}  // namespace

ProbeAnswer ClassifyProbeReply(std::string_view received) {
  ReplyAssembler reply = ProbeReply();
  // A line counts once its end arrives: "OK\r\n" gives kScriptMode, while a bare "OK" stays
  // pending and gives kNoise.
  reply.Feed(received);
  return AnswerOf(reply);
}

PortProbe ProbeDevice(int port, const std::string& device, std::chrono::milliseconds timeout) {
  PortProbe probe{port, ProbeAnswer::kSilent, {}};
  const std::unique_ptr<SerialPort> serial = MakeSerialPort();
  const OpenResult opened = serial->Open(device, kLineSpeed);
  if (opened.status != OpenStatus::kOpened) {
    probe.answer =
        opened.status == OpenStatus::kBusy ? ProbeAnswer::kBusy : ProbeAnswer::kNotOpened;
    probe.detail = opened.message;
    return probe;
  }
  // One deadline spans the write and every read, so a port that trickles bytes gets no fresh
  // time-out.
  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  // Comes before the write: earlier bytes would be judged as the reply, and discarding later could
  // lose the answer.
  serial->DiscardInput();
  if (serial->WriteAll(kProbeCommand, deadline) != PortIoStatus::kDone) {
    probe.answer = ProbeAnswer::kNotOpened;
    probe.detail = serial->LostReason();
    return probe;
  }
  ReplyAssembler reply = ProbeReply();
  std::array<char, kReplyCapacity> chunk{};
  while (reply.State() == ReplyState::kPending) {
    std::size_t got = 0;
    if (serial->ReadSome(chunk, deadline, got) != PortIoStatus::kDone) {
      break;  // the time-out, or the device went: what came so far decides
    }
    reply.Feed({chunk.data(), got});
  }
  probe.answer = AnswerOf(reply);
  return probe;
}

PortProbe ProbeThroughLink(int port, Link& link) {
  PortProbe probe{port, ProbeAnswer::kSilent, {}};
  std::array<char, kReplyCapacity> buffer{};
  // The link puts the reply in the same buffer that carries the command, hence the copy.
  std::copy(kProbeCommand.begin(), kProbeCommand.end(), buffer.begin());
  auto length = static_cast<std::int32_t>(kProbeCommand.size());
  // The link's time-out is whole seconds of silence: one, as the others wait.
  const int result = link.InviaComando(buffer, length, 1, "OK");
  const std::string_view reply(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  switch (result) {
    case kLinkDone:
      probe.answer = ProbeAnswer::kScriptMode;
      break;
    case kLinkNoReply:
      probe.answer = ProbeAnswer::kSilent;
      break;
    case kLinkFailed:
      probe.answer = ProbeAnswer::kNotOpened;
      probe.detail = link.LastError();
      break;
    // A bad reply covers both an error line and garbage, so the text is classified again to tell
    // them apart.
    default:
      // The link has already taken the echo away.
      probe.answer = ClassifyProbeReply(reply) == ProbeAnswer::kAtMode ? ProbeAnswer::kAtMode
                                                                       : ProbeAnswer::kNoise;
  }
  return probe;
}

std::vector<PortProbe> ProbeComPorts(std::span<const FoundPort> ports,
                                     const ProbeRequest& request) {
  std::vector<PortProbe> probes(ports.size());
  std::mutex answerMutex;
  auto probeOne = [&](std::size_t i) {
    const FoundPort& port = ports[i];
    PortProbe probe;
    if (port.number == request.inUsePort && request.link != nullptr) {
      probe = ProbeThroughLink(port.number, *request.link);
    } else if (!port.device.empty()) {
      probe = ProbeDevice(port.number, port.device, request.timeout);
    } else {
      probe = {port.number, ProbeAnswer::kNotOpened,
               "COM" + std::to_string(port.number) + ": porta inesistente"};
    }
    // Taken only after the slow probing, so the ports still run side by side; onAnswer runs under
    // it, and a callback that blocks holds back the other answers.
    std::lock_guard lock(answerMutex);
    probes[i] = probe;
    if (request.onAnswer) {
      request.onAnswer(probe);
    }
  };
  std::vector<std::jthread> threads;
  threads.reserve(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) {
    threads.emplace_back(probeOne, i);
  }
  // The threads write to probes through references, so they must end before it is returned.
  threads.clear();  // joins them all
  return probes;
}

std::string_view ProbeAnswerWord(ProbeAnswer answer) {
  return WordingOf(answer).word;
}

std::string ProbeAnswerText(const PortProbe& probe) {
  std::string text(WordingOf(probe.answer).text);
  // A busy port may carry a detail too, but its wording already says why.
  if (probe.answer == ProbeAnswer::kNotOpened && !probe.detail.empty()) {
    text += ": " + probe.detail;
  }
  return text;
}

}  // namespace tavio
