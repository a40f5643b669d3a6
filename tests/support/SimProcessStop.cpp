// The parts of SimProcess that do not depend on how the simulator was started:
// reading its state, stopping it and waiting for it to end.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/SimProcess.h"

namespace tavio::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStopGraceSeconds = 3;

}  // namespace

SimProcess::~SimProcess() {
  Stop();
}

std::string SimProcess::ReadStateFile(const std::string& name) const {
  std::ifstream in(stateDir_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void SimProcess::Kill() {
  if (pid_ > 0) {
    Signal(true);
    Reap(true);
  }
}

int SimProcess::Stop() {
  if (pid_ <= 0) {
    return exitStatus_;
  }
  Signal(false);
  if (!WaitForExit(kStopGraceSeconds)) {
    Kill();
  }
  return exitStatus_;
}

std::optional<int> SimProcess::WaitForExit(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    Reap(false);
    if (pid_ <= 0) {
      return exitStatus_;
    }
    if (Clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tavio::test
