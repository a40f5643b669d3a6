#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavio {

// Replaces the file `target` with `bytes` so that it holds either its old
// content or the whole new one, never a part: the bytes go to a temporary file
// in the same folder, which is flushed to the disk and then renamed over the
// target. Returns false, leaving the target as it was and no temporary file
// behind, when any step fails. On Windows a target that another program holds
// open for a moment (sharing or access refused) is retried for about a second.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// An open file as the system names it: a HANDLE on Windows, a descriptor elsewhere.
#ifdef _WIN32
using NativeFile = void*;
#else
using NativeFile = int;
#endif
// Writes all of `bytes` to the open `file`, going on after a short write (and
// an interrupted one); false when the system refuses a write.
bool WriteAllTo(NativeFile file, std::string_view bytes);

// Creates `path` empty, only when nothing has that name yet (the check and
// the creation are one step of the system): of two writers that pick the
// same name at once, only one gets it.
enum class NewFile { Created, Exists, Failed };
NewFile CreateNewEmptyFile(const std::filesystem::path& path);

// Test seam: while an object lives, WriteFileAtomically on this thread puts
// only the first `bytesBeforeFailure` bytes into the temporary file and then
// fails as a full disk would.
class ScopedWriteFailure {
 public:
  explicit ScopedWriteFailure(std::size_t bytesBeforeFailure);
  ~ScopedWriteFailure();
  ScopedWriteFailure(const ScopedWriteFailure&) = delete;
  ScopedWriteFailure& operator=(const ScopedWriteFailure&) = delete;

 private:
  std::optional<std::size_t> previous_;
};

}  // namespace tavio
