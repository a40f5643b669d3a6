// The probe: what its replies mean and how its answers are told; where
// pseudo-terminals and the simulator run, the probe over them, side by side,
// with the port the tool holds asked through its link.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link/PortProbe.h"
#ifdef TAVIO_WITH_SIM
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "tests/support/LinkCalls.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#endif

namespace tavio {
namespace {

// Feeds fixed strings to ClassifyProbeReply and hand-made PortProbe values to ProbeAnswerText, so
// neither check needs a device. Under TAVIO_WITH_SIM the same answers then come from live ports:
// ProbeComPorts takes a list of FoundPort and a ProbeRequest and reports in the list's order,
// ProbeThroughLink asks over a SerialLink its caller has opened, and ProbeDevice opens a path. The
// Probe fixture gives its tests a ports folder of their own, where each simulator must be started
// under its COM number before a link or a probe looks for that number.
struct ReplyCase {
  const char* name;
  std::string received;
  ProbeAnswer expected;
};
void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class ProbeReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ProbeReply, IsClassified) {
  EXPECT_EQ(ClassifyProbeReply(GetParam().received), GetParam().expected);
}

// OK counts only as a whole line with its end: "BOOK\r\n" and a bare "OK" are both noise. An echo
// is not an answer, so "vivo\r" alone is as silent as no bytes, while "vivo\rERROR\r\n" still
// reads as AT mode.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeReply,
    ::testing::Values(ReplyCase{"Ok", "OK\r\n", ProbeAnswer::kScriptMode},
                      ReplyCase{"OkAfterEcho", "vivo\r\r\nOK\r\n", ProbeAnswer::kScriptMode},
                      ReplyCase{"Error", "\r\nERROR\r\n", ProbeAnswer::kAtMode},
                      ReplyCase{"ErrorAfterEcho", "vivo\rERROR\r\n", ProbeAnswer::kAtMode},
                      ReplyCase{"CmeError", "+CME ERROR: 4\r\n", ProbeAnswer::kAtMode},
                      ReplyCase{"Nothing", "", ProbeAnswer::kSilent},
                      ReplyCase{"OnlyTheEcho", "vivo\r", ProbeAnswer::kSilent},
                      ReplyCase{"Noise", "\x8f\xe2q#\xfa", ProbeAnswer::kNoise},
                      ReplyCase{"OkInsideALine", "BOOK\r\n", ProbeAnswer::kNoise},
                      ReplyCase{"OkCutOff", "OK", ProbeAnswer::kNoise},
                      ReplyCase{"Flood", std::string(300, 'x'), ProbeAnswer::kNoise}),
    [](const auto& info) { return std::string(info.param.name); });

// The detail shows only for kNotOpened, and an empty one takes the colon away with it. The kBusy
// case carries a detail on purpose, to prove that it is left out.
TEST(ProbeAnswerText, TellsWhyOnlyForAPortThatCouldNotBeOpened) {
  // Built one by one: mingw-w64's GCC at -O3 takes a braced table of these
  // for one whose strings may be read before they are made.
  const auto probe = [](int port, ProbeAnswer answer, std::string detail) {
    PortProbe made;
    made.port = port;
    made.answer = answer;
    made.detail = std::move(detail);
    return made;
  };
  const std::vector<std::pair<PortProbe, std::string>> cases{
      {probe(2, ProbeAnswer::kNotOpened, "/dev/ttyS0: permesso negato"),
       "impossibile aprire: /dev/ttyS0: permesso negato"},
      {probe(2, ProbeAnswer::kNotOpened, ""), "impossibile aprire"},
      {probe(3, ProbeAnswer::kBusy, "/dev/ttyS1: in uso"), "in uso da un altro programma"},
      {probe(4, ProbeAnswer::kScriptMode, ""), "Tavio in modalità Script"},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(ProbeAnswerText(given), expected) << ProbeAnswerWord(given.answer);
  }
}

#ifdef TAVIO_WITH_SIM
namespace fs = std::filesystem;
using test::SimProcess;

// The ports `numbers` as the port map has them.
std::vector<FoundPort> Found(const std::vector<int>& numbers) {
  std::vector<FoundPort> ports;
  for (const int k : numbers) {
    // A number with no device stays in the list with an empty path, so the list is as long as
    // `numbers`.
    ports.push_back({k, DeviceForComPort(k).value_or(""), {}});
  }
  return ports;
}

// Silent ports are waited for one time-out each, all at once: six of them
// take less than two time-outs, where asking one after another would take six.
TEST(ProbeSideBySide, SilentPortsTakeAboutOneTimeOutTogether) {
  // With 700 ms the upper bound is 1400 ms, which leaves 700 ms for opening the ports and for a
  // loaded machine, yet stays far from the 4200 ms of six waits in a row.
  constexpr std::chrono::milliseconds kTimeout{700};
  std::array<test::PseudoTerminal, 6> silent;
  std::vector<FoundPort> ports;
  for (std::size_t i = 0; i < silent.size(); ++i) {
    ASSERT_TRUE(silent[i].IsOpen());
    // Each entry brings its own device path; the numbers 1 to 6 let the loop below check that
    // results keep the order of the list.
    ports.push_back({static_cast<int>(i) + 1, silent[i].DevicePath(), {}});
  }
  ProbeRequest request;
  request.timeout = kTimeout;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<PortProbe> probes = ProbeComPorts(ports, request);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(probes.size(), silent.size());
  for (std::size_t i = 0; i < silent.size(); ++i) {
    EXPECT_EQ(probes[i].port, static_cast<int>(i) + 1);
    EXPECT_EQ(probes[i].answer, ProbeAnswer::kSilent) << probes[i].detail;
    // This is all that reached the device: one "vivo\r", so a port that stays silent is not asked
    // a second time.
    EXPECT_EQ(silent[i].Written(), "vivo\r") << silent[i].DevicePath();
  }
  EXPECT_GE(took, kTimeout);  // each one was given its time
  EXPECT_LT(took, 2 * kTimeout)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

class Probe : public ::testing::Test {
 protected:
  SimProcess StartSim(int com, std::vector<std::string> args = {}) {
    // The fixture's options go after the test's, so an option that takes a value must come with
    // it: {"--garbage", "vivo"} is complete, "--garbage" alone would take "--fast" as its value.
    args.insert(args.end(),
                {"--fast", "--ports-dir", ports_.Path().string(), "--com", std::to_string(com)});
    return SimProcess(args);
  }

  // Must stay the first member: members are built in declaration order, and dir_ reads this
  // folder's path when it is built.
  test::TempDir ports_{"tavio-ports"};
  test::ScopedEnv dir_{"TAVIO_PORTS_DIR", ports_.Path().c_str()};
  test::ScopedEnv auto_{"TAVIO_PORTS_AUTO", "0"};
};

TEST_F(Probe, ThePortInUseIsAskedThroughTheLinkNotOpenedAgain) {
  SimProcess inUse = StartSim(3);
  SimProcess atMode = StartSim(6, {"--at-mode"});
  SerialLink tool;
  ASSERT_NE(tool.OpenCOM(3, 115200), 0) << tool.LastError();

  // Ports are asked side by side, so onAnswer may run on several threads at once; the lock guards
  // `seen`.
  std::mutex seenMutex;
  std::vector<int> seen;
  ProbeRequest request;
  // The port number and the link go together: COM3 is asked over `tool`, while COM6 is opened by
  // the probe itself.
  request.inUsePort = 3;
  request.link = &tool;
  request.onAnswer = [&](const PortProbe& probe) {
    std::lock_guard lock(seenMutex);
    seen.push_back(probe.port);
  };
  const std::vector<int> ports = {3, 6};
  const std::vector<PortProbe> probes = ProbeComPorts(Found(ports), request);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].port, 3);
  EXPECT_EQ(probes[0].answer, ProbeAnswer::kScriptMode) << probes[0].detail;
  EXPECT_EQ(probes[1].port, 6);
  EXPECT_EQ(probes[1].answer, ProbeAnswer::kAtMode);
  // Answers arrive in whatever order the ports finish, so they are sorted before the comparison;
  // the returned vector needs no sorting.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, ports);

  // Without the link the tool's own lock keeps the probe out: busy.
  EXPECT_EQ(ProbeComPorts(Found({3}))[0].answer, ProbeAnswer::kBusy);
  // And the tool still talks on its port.
  test::LinkCalls calls(tool);
  EXPECT_EQ(calls.Command("vivo\r").result, kLinkDone);
}

TEST_F(Probe, ThroughTheLinkEachAnswerIsToldApart) {
  struct Case {
    std::vector<std::string> simArgs;
    ProbeAnswer expected;
  };
  for (const Case& c :
       {Case{{}, ProbeAnswer::kScriptMode}, Case{{"--at-mode"}, ProbeAnswer::kAtMode},
        Case{{"--garbage", "vivo"}, ProbeAnswer::kNoise},
        Case{{"--no-reply", "vivo"}, ProbeAnswer::kSilent}}) {
    // Every round reuses COM2. At the end of a round `tool` is destroyed before `sim`, so the port
    // is closed and its simulator stopped before the next one takes the number.
    SimProcess sim = StartSim(2, c.simArgs);
    SerialLink tool;
    ASSERT_NE(tool.OpenCOM(2, 115200), 0) << tool.LastError();
    EXPECT_EQ(ProbeThroughLink(2, tool).answer, c.expected)
        << (c.simArgs.empty() ? "script mode" : c.simArgs.front());
  }
  // A link that was never opened gives kNotOpened, not kSilent, so a lost port is not mistaken for
  // a quiet device.
  SerialLink closed;
  const PortProbe lost = ProbeThroughLink(9, closed);
  EXPECT_EQ(lost.answer, ProbeAnswer::kNotOpened);
}

TEST_F(Probe, APortThatCannotBeOpenedSaysWhy) {
  // An ordinary file that exists, so the refusal comes from its not being a terminal rather than
  // from a missing name.
  const fs::path notATerminal = ports_.Path() / "plain";
  std::ofstream(notATerminal) << "x";
  const PortProbe probe = ProbeDevice(4, notATerminal.string());
  EXPECT_EQ(probe.answer, ProbeAnswer::kNotOpened);
  // The colon matters: with an empty detail the text is just "impossibile aprire", so finding
  // "impossibile aprire: " proves that ProbeDevice gave a reason.
  EXPECT_NE(ProbeAnswerText(probe).find("impossibile aprire: "), std::string::npos)
      << ProbeAnswerText(probe);
}

#endif  // TAVIO_WITH_SIM

}  // namespace
}  // namespace tavio
