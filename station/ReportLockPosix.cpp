#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "station/ReportLockHandle.h"

namespace tavio {
namespace {

class PosixHandle final : public ReportLock::Handle {
 public:
  explicit PosixHandle(int fd) : fd_(fd) {}
  ~PosixHandle() override {
    // Emptied, not removed: a station that opened the file a moment ago
    // would otherwise lock a file no other station sees.
    (void)::ftruncate(fd_, 0);
    ::close(fd_);  // the lock goes with it
  }
  PosixHandle(const PosixHandle&) = delete;
  PosixHandle& operator=(const PosixHandle&) = delete;

 private:
  int fd_;
};

std::string ReadAllOf(int fd) {
  std::string text;
  char chunk[512];
  off_t at = 0;
  for (ssize_t n; (n = ::pread(fd, chunk, sizeof chunk, at)) > 0; at += n) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

std::unique_ptr<ReportLock::Handle> ReportLock::Handle::Take(const std::filesystem::path& file,
                                                             std::string_view text,
                                                             std::string& heldBy) {
  heldBy.clear();
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      heldBy = ReadAllOf(fd);
      if (heldBy.empty()) {
        heldBy = "\n";  // held by a station that has not written its name yet
      }
    }
    ::close(fd);
    return nullptr;
  }
  if (::ftruncate(fd, 0) == 0) {
    (void)::pwrite(fd, text.data(), text.size(), 0);
  }
  return std::make_unique<PosixHandle>(fd);
}

}  // namespace tavio
