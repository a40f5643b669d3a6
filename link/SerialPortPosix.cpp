// The POSIX serial backend: termios raw mode, non-blocking descriptor, poll.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "link/SerialPort.h"
#include "link/SystemErrorText.h"

namespace tavio {

namespace {

std::optional<speed_t> SpeedFor(std::uint32_t baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return std::nullopt;
  }
}

int MillisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Round up so that a wait never ends just before the deadline.
  return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 1 << 30));
}

// Waits for `events`; kDone when they came, kLost on hang-up or error.
PortIoStatus WaitFor(int fd, short events, Deadline deadline) {
  while (true) {
    pollfd entry{fd, events, 0};
    const int n = ::poll(&entry, 1, MillisecondsLeft(deadline));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return PortIoStatus::kLost;
    }
    if (n == 0) {
      return PortIoStatus::kTimedOut;
    }
    // Pending input is still read after a hang-up; the read then reports the loss.
    if (entry.revents & events) {
      return PortIoStatus::kDone;
    }
    return PortIoStatus::kLost;
  }
}

struct OpenedFd {
  int fd = -1;
  OpenResult result;
};

// Opens and locks the device. The flock lock and TIOCEXCL keep a second
// opener out (TIOCEXCL does not stop root; the lock does).
OpenedFd OpenLocked(const std::string& device) {
  OpenedFd opened;
  opened.fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (opened.fd < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENXIO:
      case ENODEV:
      case ENOTDIR:
        opened.result = {OpenStatus::kAbsent, device + ": dispositivo inesistente"};
        break;
      case EACCES:
      case EPERM:
        opened.result = {OpenStatus::kDenied,
                         device +
                             ": permesso negato; aggiungere l'utente al gruppo dialout "
                             "(sudo usermod -aG dialout $USER) e accedere di nuovo"};
        break;
      case EBUSY:
        opened.result = {OpenStatus::kBusy, device + ": in uso da un altro programma"};
        break;
      default:
        opened.result = {OpenStatus::kFailed, device + ": " + ErrnoText(error)};
    }
    return opened;
  }
  if (::flock(opened.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(opened.fd);
    opened.fd = -1;
    opened.result = {OpenStatus::kBusy, device + ": in uso da un altro programma"};
    return opened;
  }
  opened.result = {OpenStatus::kOpened, {}};
  return opened;
}

class PosixSerialPort final : public SerialPort {
 public:
  ~PosixSerialPort() override { Close(); }

  OpenResult Open(const std::string& device, std::uint32_t baud) override {
    Close();
    lostReason_.clear();
    const auto speed = SpeedFor(baud);
    if (!speed) {
      return {OpenStatus::kFailed, "velocità non supportata: " + std::to_string(baud) + " baud"};
    }
    OpenedFd opened = OpenLocked(device);
    if (opened.fd < 0) {
      return opened.result;
    }
    fd_ = opened.fd;
    termios mode{};
    if (::tcgetattr(fd_, &mode) != 0) {
      const int error = errno;
      Close();
      return {OpenStatus::kFailed,
              device + ": non è una porta seriale" +
                  (error == ENOTTY ? std::string() : " (" + ErrnoText(error) + ")")};
    }
    ::cfmakeraw(&mode);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    mode.c_cflag |= CS8 | CLOCAL | CREAD;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN 1: with O_NONBLOCK an empty read then fails with EAGAIN, so a read
    // of 0 bytes can only mean a hang-up.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::cfsetispeed(&mode, *speed);
    ::cfsetospeed(&mode, *speed);
    if (::tcsetattr(fd_, TCSANOW, &mode) != 0) {
      const int error = errno;
      Close();
      return {OpenStatus::kFailed, device +
                                       ": impossibile impostare 8N1 senza controllo di flusso (" +
                                       ErrnoText(error) + ")"};
    }
    ::ioctl(fd_, TIOCEXCL);
    ::tcflush(fd_, TCIOFLUSH);
    return {OpenStatus::kOpened, {}};
  }

  void Close() override {
    if (fd_ >= 0) {
      // The exclusive flag belongs to the tty and would outlive this
      // descriptor while another one (the simulator's) keeps it open.
      ::ioctl(fd_, TIOCNXCL);
      ::close(fd_);
      fd_ = -1;
    }
  }

  bool IsOpen() const override { return fd_ >= 0; }

  PortIoStatus WriteAll(std::span<const char> bytes, Deadline deadline) override {
    if (fd_ < 0) {
      return PortIoStatus::kLost;
    }
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return Lost(ErrnoText(errno));
      }
      if (const PortIoStatus waited = WaitFor(fd_, POLLOUT, deadline);
          waited != PortIoStatus::kDone) {
        return waited == PortIoStatus::kLost ? Lost(kHungUp) : waited;
      }
    }
    return PortIoStatus::kDone;
  }

  PortIoStatus ReadSome(std::span<char> into, Deadline deadline, std::size_t& got) override {
    got = 0;
    if (fd_ < 0) {
      return PortIoStatus::kLost;
    }
    while (true) {
      const ssize_t n = ::read(fd_, into.data(), into.size());
      if (n > 0) {
        got = static_cast<std::size_t>(n);
        return PortIoStatus::kDone;
      }
      // End of file on a terminal, or EIO: the other end hung up.
      if (n == 0) {
        return Lost(kHungUp);
      }
      if (errno != EAGAIN && errno != EINTR) {
        return Lost(ErrnoText(errno));
      }
      if (const PortIoStatus waited = WaitFor(fd_, POLLIN, deadline);
          waited != PortIoStatus::kDone) {
        return waited == PortIoStatus::kLost ? Lost(kHungUp) : waited;
      }
    }
  }

  std::string LostReason() const override { return lostReason_; }

  void DiscardInput() override {
    if (fd_ < 0) {
      return;
    }
    ::tcflush(fd_, TCIFLUSH);
    std::array<char, 4096> sink{};
    while (::read(fd_, sink.data(), sink.size()) > 0) {
    }
  }

 private:
  static constexpr const char* kHungUp = "il dispositivo ha chiuso il collegamento";

  PortIoStatus Lost(std::string reason) {
    lostReason_ = std::move(reason);
    return PortIoStatus::kLost;
  }

  int fd_ = -1;
  // Why the last read or write found the port gone.
  std::string lostReason_;
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialPort() {
  return std::make_unique<PosixSerialPort>();
}

OpenStatus TryOpenSerialDevice(const std::string& device) {
  const OpenedFd opened = OpenLocked(device);
  if (opened.fd < 0) {
    return opened.result.status;
  }
  const bool terminal = ::isatty(opened.fd) == 1;
  ::close(opened.fd);
  return terminal ? OpenStatus::kOpened : OpenStatus::kFailed;
}

}  // namespace tavio
