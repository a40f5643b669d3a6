#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tavio::bench {

// A serial line at 115200 baud, 10 bits a byte, between the tool and the
// simulator: the tool opens ToolSidePath() (a pseudo-terminal of the relay's
// own), the relay opens the simulator's device, and every byte takes its line
// time in each direction. The tool's writes are held back as a UART's would
// be, so a file upload lasts as long as it would on the cable.
class LineRelay {
 public:
  explicit LineRelay(const std::string& devicePath);
  ~LineRelay();
  LineRelay(const LineRelay&) = delete;
  LineRelay& operator=(const LineRelay&) = delete;

  const std::string& ToolSidePath() const { return toolSidePath_; }
  // Bytes carried so far, both directions together.
  std::uint64_t BytesCarried() const { return toDevice_ + toTool_; }
  void ResetCount() { toDevice_ = 0, toTool_ = 0; }

 private:
  void Carry(int from, int to, std::atomic<std::uint64_t>& count);

  int deviceFd_ = -1;
  int masterFd_ = -1;
  int slaveFd_ = -1;  // kept open so the master reads no EIO between runs
  std::string toolSidePath_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> toDevice_{0};
  std::atomic<std::uint64_t> toTool_{0};
  std::thread toDeviceThread_;
  std::thread toToolThread_;
};

// Line time of `bytes` at 115200 baud, 10 bits a byte, in seconds.
double LineSeconds(std::uint64_t bytes);

}  // namespace tavio::bench
