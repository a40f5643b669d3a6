#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "registry/Registry.h"
#include "station/UnitRecord.h"

namespace tavio {

// A station's unit that ended while the registry could not be reached: the
// claim it was granted and its record, for Registry::Finish.
struct PendingFinish {
  RegistryClaim claim;
  UnitRecord record;
};
// A claim given up while the registry could not be reached, for Registry::Release.
struct PendingRelease {
  std::wstring simNumber;
  std::wstring reason;
  std::wstring who;
};

// A single-unit operation's journal line, its configuration sent and its
// copy, recorded while the registry could not be reached, for
// Registry::RecordOperation, RecordConfigurationSent and RecordCopy.
struct PendingOperation {
  JournalEntry entry;
  std::wstring machine;
};
struct PendingConfiguration {
  SentConfiguration sent;
};
struct PendingCopy {
  KeptCopy copy;
};

// Whatever the registry may owe.
using PendingWhat = std::variant<PendingFinish, PendingRelease, PendingOperation,
                                 PendingConfiguration, PendingCopy>;

// One write the registry still owes, with the id its "written" mark names.
struct PendingWrite {
  std::uint64_t id = 0;
  PendingWhat what;
};

// `what` into `registry` (throws RegistryError as the registry's call does).
void WritePendingInto(Registry& registry, const PendingWhat& what);

// The outbox's text, one line a write, each line ending with the byte count
// of what comes before it, so that a line cut short (a crash, a full disk)
// is told from a whole one:
//   F <id> <the claim> <the record> <count>      a unit's end
//   R <id> <sim> <reason> <who> <count>          a release
//   O <id> <the journal line> <machine> <count>  an operation
//   C <id> <time> <bench> <pod> <sim> <text> <count>  a configuration sent
//   K <id> <time> <bench> <pod> <sim> <file> <has text> <text> <count>  a copy kept
//   W <id> <count>                               the write <id> is in the registry
// fields apart by a tab, tabs, line ends and backslashes in a text escaped.
std::string OutboxLine(const PendingWrite& write);
std::string OutboxWrittenLine(std::uint64_t id);

struct OutboxRead {
  std::vector<PendingWrite> pending;  // in the order they were kept, not yet written
  std::size_t unreadable = 0;         // lines that are no whole line of the outbox
};
// The writes of an outbox's bytes that no "written" mark names.
OutboxRead ReadOutbox(std::string_view bytes);

// The file of the registry's pending writes: appended to, never rewritten,
// so that whatever was kept stays until it is written. Several processes
// may share it (each line is one write of the system); a write replayed
// twice (by two of them, or after a crash between the registry's write and
// its mark) is harmless, Registry::Finish recording a unit's end once.
class RegistryOutbox {
 public:
  explicit RegistryOutbox(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& File() const { return file_; }
  // Keeps `what` under a new id; false when the file cannot be written.
  bool Keep(PendingWhat what);
  // The write `id` reached the registry.
  bool MarkWritten(std::uint64_t id);
  // What is still to be written, read from the file.
  OutboxRead Pending() const;
  // Writes what is pending into `registry` in order, each marked once
  // written; the number written. Throws RegistryError when the registry is
  // lost on the way: what is left stays pending.
  std::size_t WriteInto(Registry& registry);

 private:
  bool Append(const std::string& line);

  std::filesystem::path file_;
};

}  // namespace tavio
