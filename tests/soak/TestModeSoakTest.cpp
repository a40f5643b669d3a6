// Test mode reading pass after pass against tavio-sim for 2,000 passes: the
// tool's memory and file descriptors, and the simulator's descriptors, stay
// where they were after the first passes. The loop's pauses go by at once (a
// clock that does not wait); everything else is the real loop over the real
// link on a pseudo-terminal.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "link/SerialLink.h"
#include "operations/DeviceSession.h"
#include "operations/TestMode.h"
#include "tests/soak/ProcessUsage.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVIO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIO_SANITIZED 1
#endif
#endif

namespace tavio {
namespace {

constexpr int kWarmUpPasses = 200;
constexpr int kPasses = 2000;

// Allowed growth between pass 200 and pass 2000. A leak of a few bytes a pass
// exceeds the heap bound; the RSS bound leaves room for the allocator's own
// bookkeeping.
constexpr std::size_t kHeapSlackBytes = 4 * 1024;
constexpr std::size_t kRssSlackBytes = 2 * 1024 * 1024;

class InstantClock final : public Clock {
 public:
  void DelayMs(std::uint32_t) override {}
};

struct Sample {
  test::ProcessUsage tool;
  test::ProcessUsage sim;
  std::size_t heap = 0;
};

// The test-mode dialog: starts reading at once, samples the processes at the
// end of pass 200 and of pass 2000, then presses "Stop lettura".
class SoakView final : public TestModeView {
 public:
  SoakView(TestMode& testMode, pid_t simPid) : testMode_(testMode), simPid_(simPid) {}

  void Refresh(const TestModeFields& fields) override {
    const int passes = fields.m_cycleCount;
    if (passes == kWarmUpPasses && !warmUp) {
      warmUp = Take();
    } else if (passes == kPasses && !end) {
      end = Take();
      testMode_.OnStopReading();
    }
    last = fields;
  }
  void ShowState(TestModeState) override {}
  void Close() override { closed = true; }

  std::optional<Sample> warmUp;
  std::optional<Sample> end;
  TestModeFields last;
  bool closed = false;

 private:
  Sample Take() const { return {test::UsageOf(), test::UsageOf(simPid_), test::HeapInUse()}; }

  TestMode& testMode_;
  pid_t simPid_;
};

class SoakFrontEnd final : public FrontEnd {
 public:
  explicit SoakFrontEnd(pid_t simPid) : simPid_(simPid) {}

  std::vector<std::wstring> messages;
  std::optional<SoakView> view;

  int ShowMessageBox(std::wstring_view text, std::wstring_view, unsigned) override {
    messages.emplace_back(text);
    return kIdCancel;  // an error box ends the reading
  }
  void ShowBusyBox(BusyOwner, std::wstring_view) override {}
  void SetBusyText(std::wstring_view) override {}
  void DestroyBusyBox() override {}
  void PumpMessages() override {}
  void ShowConfigDialog(ConfigData&) override {}
  void ShowLogDialog(const TextBuffer&) override {}
  void ShowInfoDialog(const std::wstring&, std::wstring&) override {}
  void ShowFirmwareDialog(FirmwareUpdate&) override {}
  void ShowTestModeDialog(TestMode& testMode) override {
    view.emplace(testMode, simPid_);
    testMode.AttachView(*view);
    testMode.OnInitDialog();
    testMode.OnStartReading();
  }

 private:
  pid_t simPid_;
};

TEST(TestModeSoak, TwoThousandPassesHoldNoMoreMemoryOrDescriptors) {
  test::SimProcess sim;
  SerialLink link;
  ASSERT_NE(link.OpenDevice(sim.DevicePath()), 0) << link.LastError();
  SoakFrontEnd front(sim.Pid());
  InstantClock clock;
  test::TempDir programFolder;
  DeviceSession session(link, front, clock, L"Tavio", programFolder.Path());

  const test::ProcessUsage before = test::UsageOf();
  EXPECT_EQ(OnTestMode(session), Outcome::Done);

  ASSERT_TRUE(front.view.has_value()) << "the test-mode dialog did not open";
  const SoakView& view = *front.view;
  EXPECT_TRUE(front.messages.empty())
      << "first message: " << testing::PrintToString(front.messages);
  EXPECT_FALSE(view.closed);
  ASSERT_EQ(view.last.m_cycleCount, kPasses);
  // The simulator's default device values, read on the last pass.
  EXPECT_EQ(view.last.m_input, L"ALTO");
  EXPECT_EQ(view.last.m_output, L"ASSENTE");
  EXPECT_EQ(view.last.m_operator, L"Rete Demo");
  EXPECT_EQ(view.last.m_status, L"Selezionare azione ...");
  ASSERT_TRUE(view.warmUp && view.end);

  const Sample& warm = *view.warmUp;
  const Sample& end = *view.end;
  // The figures, in the test's XML report.
  const auto growth = [](std::size_t from, std::size_t to) {
    return std::to_string(static_cast<long long>(to) - static_cast<long long>(from));
  };
  testing::Test::RecordProperty("heap_growth_bytes", growth(warm.heap, end.heap));
  testing::Test::RecordProperty("rss_growth_bytes", growth(warm.tool.rssBytes, end.tool.rssBytes));
  testing::Test::RecordProperty("sim_rss_growth_bytes",
                                growth(warm.sim.rssBytes, end.sim.rssBytes));
  EXPECT_EQ(end.tool.openFds, warm.tool.openFds);
  EXPECT_EQ(test::UsageOf().openFds, before.openFds);
  EXPECT_EQ(end.sim.openFds, warm.sim.openFds);
#ifndef TAVIO_SANITIZED
  // Under AddressSanitizer freed memory waits in quarantine and the heap
  // figures mean nothing; LeakSanitizer watches leaks there instead.
  EXPECT_LE(end.heap, warm.heap + kHeapSlackBytes);
  EXPECT_LE(end.tool.rssBytes, warm.tool.rssBytes + kRssSlackBytes);
  EXPECT_LE(end.sim.rssBytes, warm.sim.rssBytes + kRssSlackBytes);
#endif
}

}  // namespace
}  // namespace tavio
