#include "LineRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "link/LineSpeed.h"

namespace tavio::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kByteTime = kLineByteTime;
// Bytes moved at once: small enough that a sender is held back as by a UART.
constexpr std::size_t kSlice = 16;
// A wait for input longer than this means the line was idle.
constexpr auto kIdleGap = std::chrono::microseconds(200);

void MakeRaw(int fd) {
  termios attributes{};
  if (tcgetattr(fd, &attributes) != 0) {
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  }
  cfmakeraw(&attributes);
  cfsetispeed(&attributes, B115200);
  cfsetospeed(&attributes, B115200);
  tcsetattr(fd, TCSANOW, &attributes);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10);
        continue;
      }
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

double LineSeconds(std::uint64_t bytes) {
  return static_cast<double>(bytes) * kLineBitsPerByte / kLineSpeed;
}

LineRelay::LineRelay(const std::string& devicePath) {
  deviceFd_ = open(devicePath.c_str(), O_RDWR | O_NOCTTY);
  if (deviceFd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "open " + devicePath);
  }
  MakeRaw(deviceFd_);
  masterFd_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) {
    throw std::system_error(errno, std::generic_category(), "posix_openpt");
  }
  toolSidePath_ = ptsname(masterFd_);
  slaveFd_ = open(toolSidePath_.c_str(), O_RDWR | O_NOCTTY);
  if (slaveFd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "open " + toolSidePath_);
  }
  MakeRaw(slaveFd_);
  toDeviceThread_ = std::thread([this] { Carry(masterFd_, deviceFd_, toDevice_); });
  toToolThread_ = std::thread([this] { Carry(deviceFd_, masterFd_, toTool_); });
}

LineRelay::~LineRelay() {
  stop_ = true;
  toDeviceThread_.join();
  toToolThread_.join();
  close(slaveFd_);
  close(masterFd_);
  close(deviceFd_);
}

void LineRelay::Carry(int from, int to, std::atomic<std::uint64_t>& count) {
  Clock::time_point lineFree = Clock::now();
  char slice[kSlice];
  while (!stop_) {
    const auto before = Clock::now();
    pollfd p{from, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR)) {
        usleep(1000);  // the other end is closed for now (between runs)
      }
      continue;
    }
    const ssize_t n = read(from, slice, sizeof slice);
    if (n <= 0) {
      continue;
    }
    // Bytes that were waiting go out right after the ones before them, on
    // the line's own schedule, however late this thread woke; after a wait
    // for new bytes the line starts afresh.
    const auto now = Clock::now();
    if (now - before > kIdleGap && now > lineFree) {
      lineFree = now;
    }
    // The bytes arrive when their last bit has gone down the line.
    lineFree += kByteTime * n;
    std::this_thread::sleep_until(lineFree);
    if (WriteAll(to, slice, static_cast<std::size_t>(n))) {
      count += static_cast<std::uint64_t>(n);
    }
  }
}

}  // namespace tavio::bench
