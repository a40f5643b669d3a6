#pragma once

#include <filesystem>
#include <string_view>

#include "operations/OperationJournal.h"

namespace tavio {

// Another record that hears of what the journal records, as the line is
// made: the fleet registry, for a front end that keeps one. It is told
// whether or not a journal file is written, and whatever it does with what
// it is told, the operation and its journal line stay as they are: a sink
// that fails keeps that to itself (and tells its front end). `operation`
// is the line of the operation that kept the copy or sent the configuration.
class JournalSink {
 public:
  virtual ~JournalSink() = default;

  // The copy of the device's configuration kept in `file` before the
  // operation wrote over it, as it was read.
  virtual void CopyKept(const JournalEntry& operation, const std::filesystem::path& file,
                        std::wstring_view text) = 0;
  // The configuration the operation wrote into the device, whole.
  virtual void ConfigurationSent(const JournalEntry& operation, std::wstring_view text) = 0;
  // The operation's line, told after its copy and its configuration.
  virtual void Journaled(const JournalEntry& entry) = 0;
};

}  // namespace tavio
