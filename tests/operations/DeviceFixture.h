#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "operations/DeviceSession.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFrontEnd.h"
#include "tests/support/FakeLink.h"

namespace tavio::test {

// Timeline lines that most operations share.
inline const std::string kBusyOpen = "busy MainWindow: Comunicazione in corso ...\\nAttendere";
inline const std::string kBusyReading =
    "busy text: Tavio in modalità Script\\nAttesa lettura dati ...";
inline const std::string kBusyDestroyed = "busy destroyed";
inline const std::string kPause200 = "pause 200";
inline const std::string kVivo = "InviaComando vivo\\r timeout=3 expected=OK cleared";
inline const std::string kExecScrKept =
    "InviaComando AT#execscr\\r timeout=10 expected=--->start kept";
inline const std::string kExecScrCleared =
    "InviaComando AT#execscr\\r timeout=10 expected=--->start cleared";

using Lines = std::vector<std::string>;
using Replies = std::vector<ScriptedReply>;

// Joins pieces of an expected timeline.
inline Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}
inline Replies Join(std::initializer_list<Replies> parts) {
  Replies all;
  for (const Replies& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// A device whose script runs: "vivo\r" answers OK.
inline const Replies kScriptRunning = {{kLinkDone, "vivo\r\r\nOK\r\n"}};
// A device in AT mode: "vivo\r" gets no OK, "AT#execscr\r" starts the script.
inline const Replies kScriptStopped = {{kLinkDone, "\r\nERROR\r\n"}, {kLinkDone, "--->start"}};
// What EnsureScriptMode sends for each.
inline const Lines kEnsureRunning = {kVivo, kPause200};
inline const Lines kEnsureStopped = {kVivo, kPause200, kExecScrKept};
// The mode step failing: no reply to "vivo\r", "AT#execscr\r" fails.
inline const Replies kModeStepFails = {{kLinkNoReply, ""}, {kLinkFailed, ""}};

// The timeline line of a task-modal message with caption "Tavio".
inline std::string Message(unsigned flags, std::wstring_view text) {
  return MessageLine(flags | kMbTaskModal, L"Tavio", text);
}

// A session on the scripted link, the recording front end and the fake clock.
class DeviceFixture : public ::testing::Test {
 protected:
  explicit DeviceFixture(std::filesystem::path programFolder = {})
      : session(link, frontEnd, clock, L"Tavio", std::move(programFolder)) {}

  // Leaves a reply in the exchange buffer, so that a command copied in
  // without clearing shows as "kept"; the timeline starts empty afterwards.
  void DirtyBuffer() {
    link.Answer(kLinkDone, "an earlier reply");
    session.Exchange().SendCommand("x", 3, "OK", Clear::No);
    timeline.clear();
  }

  void Script(const Replies& replies) {
    for (const ScriptedReply& reply : replies) {
      link.Answer(reply);
    }
  }

  Timeline timeline;
  FakeLink link{timeline};
  FakeFrontEnd frontEnd{timeline};
  FakeClock clock{timeline};
  DeviceSession session;
};

}  // namespace tavio::test
