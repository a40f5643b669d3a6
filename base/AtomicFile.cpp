/*
 * Writes files so that a reader finds the old content or the new, and holds the low-level write
 * and create calls this needs. WriteFileAtomically picks a name with TemporaryPathFor, fills that
 * file through WriteTemporary and swaps it in with ReplaceTarget; a failure after creation ends in
 * RemoveTemporary. Windows and POSIX each have their own version of these steps with the same
 * results. The order matters: data is flushed and the file closed before the rename. A per-thread
 * setting can cut the write short for tests.
 */
#include "base/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tavio {
namespace {

// Empty means normal writes; being per thread, a ScopedWriteFailure must be destroyed on the
// thread that created it.
thread_local std::optional<std::size_t> injectedFailureAfter;

constexpr int kNameAttempts = 100;

// A name beside the target that no other writer picks: process, time and a
// running number.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  // Keeps names apart when two calls in one process see the same clock value; atomic because
  // threads may write at once.
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const auto process = static_cast<unsigned long>(GetCurrentProcessId());
#else
  const auto process = static_cast<unsigned long>(getpid());
#endif
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  // For target a.cfg, process 12, clock remainder 345 and counter 0 the name is
  // .a.cfg.12-345-0.tmp.
  std::filesystem::path name = ".";
  name += target.filename();
  name += "." + std::to_string(process) + "-" + std::to_string(ticks % 1000000) + "-" +
          std::to_string(counter++) + ".tmp";
  // The same folder keeps the rename within one file system, where it can replace the target in
  // one step.
  return target.parent_path() / name;
}

// NameTaken leads to another try, NotCreated leaves nothing to delete, and WriteFailed means a
// partial file must be removed.
enum class TemporaryOutcome { Written, NameTaken, NotCreated, WriteFailed };

// How many bytes to write before failing on purpose; all of them normally.
std::size_t BytesToWrite(std::size_t size) {
  // With 10 bytes and a limit of 4 this gives 4, which WriteTemporary then reports as WriteFailed;
  // a limit of 10 or more changes nothing.
  return injectedFailureAfter ? std::min(size, *injectedFailureAfter) : size;
}

#ifdef _WIN32

// Owns the handle. Close may be called early to learn its result; it resets the handle, so the
// destructor does not close it twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  bool Close() {
    const bool closed = !IsOpen() || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

TemporaryOutcome WriteTemporary(const std::filesystem::path& temporary, std::string_view bytes) {
  // CREATE_NEW refuses an existing name, so another writer's file is never overwritten.
  FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
               ? TemporaryOutcome::NameTaken
               : TemporaryOutcome::NotCreated;
  }
  const std::size_t count = BytesToWrite(bytes.size());
  // The checks run left to right and stop at the first failure. Closing comes last and counts as
  // part of the write; it also has to precede the move, since the file was opened without sharing.
  // After a failure the destructor closes it before the caller deletes it.
  const bool written = WriteAllTo(file.Get(), bytes.substr(0, count)) && count == bytes.size() &&
                       FlushFileBuffers(file.Get()) != 0 && file.Close();
  return written ? TemporaryOutcome::Written : TemporaryOutcome::WriteFailed;
}

// A sync client, the search indexer or a virus scanner opens a file for a
// moment right after it changed; meanwhile it cannot be replaced. Such a hold
// passes within about a second, so those refusals are retried that long.
constexpr std::chrono::milliseconds kPassingHoldWait{1000};
constexpr DWORD kRetryPauseMs = 50;

bool IsPassingHold(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// A folder or a read-only file refuses access for good: no use waiting.
bool RefusesForGood(const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  // Attributes that cannot be read do not count as a final refusal, so the retries go on.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

bool ReplaceTarget(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  const auto deadline = std::chrono::steady_clock::now() + kPassingHoldWait;
  for (;;) {
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return true;
    }
    // GetLastError must come first, because the attribute query in RefusesForGood can overwrite
    // the error.
    if (!IsPassingHold(GetLastError()) || std::chrono::steady_clock::now() >= deadline ||
        RefusesForGood(target)) {
      return false;
    }
    Sleep(kRetryPauseMs);
  }
}

void RemoveTemporary(const std::filesystem::path& temporary) {
  DeleteFileW(temporary.c_str());
}

#else

// The descriptor counterpart of FileHandle: closes once, and Close on an already closed object
// returns true.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  bool Close() {
    const bool closed = !IsOpen() || ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

TemporaryOutcome WriteTemporary(const std::filesystem::path& temporary, std::string_view bytes) {
  // O_EXCL together with O_CREAT makes an existing name fail with EEXIST instead of opening that
  // file.
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.IsOpen()) {
    return errno == EEXIST ? TemporaryOutcome::NameTaken : TemporaryOutcome::NotCreated;
  }
  const std::size_t count = BytesToWrite(bytes.size());
  // fsync has to succeed before the rename; otherwise a power loss could leave the target's name
  // on data that never reached the disk.
  const bool written = WriteAllTo(file.Get(), bytes.substr(0, count)) && count == bytes.size() &&
                       ::fsync(file.Get()) == 0 && file.Close();
  return written ? TemporaryOutcome::Written : TemporaryOutcome::WriteFailed;
}

// A replaced file keeps its permissions.
void CopyPermissions(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat status {};
  // Without an old target stat fails and the new file keeps its default permissions. The mask
  // drops the file type bits: 0100640 becomes 0640.
  if (::stat(from.c_str(), &status) == 0) {
    ::chmod(to.c_str(), status.st_mode & 07777);
  }
}

bool ReplaceTarget(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  // Done before the rename, so that the target does not appear under its name with other
  // permissions first.
  CopyPermissions(target, temporary);
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    return false;
  }
  // Make the rename itself durable; the data already is.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new content is already in place here, so a folder that cannot be opened or flushed does
  // not turn the result into false.
  if (directory.IsOpen()) {
    ::fsync(directory.Get());
  }
  return true;
}

void RemoveTemporary(const std::filesystem::path& temporary) {
  ::unlink(temporary.c_str());
}

#endif

}  // namespace

#ifdef _WIN32
bool WriteAllTo(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    // Zero bytes written counts as failure, as the loop would otherwise never end.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}
#else
bool WriteAllTo(NativeFile fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    // After a short write, say 4 of 10 bytes, the next round continues with the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}
#endif

NewFile CreateNewEmptyFile(const std::filesystem::path& path) {
#ifdef _WIN32
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::Exists
                                                                       : NewFile::Failed;
  }
  return CloseHandle(handle) ? NewFile::Created : NewFile::Failed;
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errno == EEXIST ? NewFile::Exists : NewFile::Failed;
  }
  return ::close(fd) == 0 ? NewFile::Created : NewFile::Failed;
#endif
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  // A path that is empty or ends in a separator names no file to replace.
  if (target.filename().empty()) {
    return false;
  }
  // Only a taken name goes round again; every other outcome returns within its first pass.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path temporary = TemporaryPathFor(target);
    const TemporaryOutcome outcome = WriteTemporary(temporary, bytes);
    if (outcome == TemporaryOutcome::NameTaken) {
      continue;  // an unlikely clash of names: try another
    }
    if (outcome == TemporaryOutcome::NotCreated) {
      return false;
    }
    if (outcome == TemporaryOutcome::Written && ReplaceTarget(temporary, target)) {
      return true;
    }
    // Reached when either the write or the replacement failed; in both cases the temporary file is
    // still there.
    RemoveTemporary(temporary);
    return false;
  }
  return false;
}

ScopedWriteFailure::ScopedWriteFailure(std::size_t bytesBeforeFailure)
    : previous_(injectedFailureAfter) {
  // The earlier limit is kept in previous_, so nested objects work if destroyed in reverse order.
  injectedFailureAfter = bytesBeforeFailure;
}

ScopedWriteFailure::~ScopedWriteFailure() {
  injectedFailureAfter = previous_;
}

}  // namespace tavio
