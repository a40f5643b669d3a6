#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tavio::test {

// A simulator's pseudo-terminal opened raw, as a tool opens its port, to talk
// to it from the test; closed at the end. POSIX only.
class RawPort {
 public:
  explicit RawPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios settings{};
    ::tcgetattr(fd_, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd_, TCSANOW, &settings);
  }
  ~RawPort() { ::close(fd_); }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  // Writes `bytes` and reads until what came is `complete` or `patience` is
  // over; what came, whole or not.
  std::string Exchange(std::string_view bytes, std::chrono::milliseconds patience,
                       const std::function<bool(std::string_view)>& complete) {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline && !complete(reply)) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 20) > 0) {
        char chunk[512];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
          reply.append(chunk, static_cast<std::size_t>(n));
        }
      }
    }
    return reply;
  }

 private:
  int fd_;
};

}  // namespace tavio::test
