#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "operations/JournalSink.h"
#include "registry/Registry.h"

namespace tavio {

// The journal's lines into the fleet registry, as done on `machine`: each
// operation (RecordOperation), the configuration sent whole and the copy
// kept before a write. A record the registry refuses or cannot write is
// told to `trouble` (the registry's reason, in Italian) and leaves the
// operation to go on as without a registry.
class RegistryJournalSink final : public JournalSink {
 public:
  using Trouble = std::function<void(const std::wstring& reason)>;

  RegistryJournalSink(Registry& registry, std::wstring machine, Trouble trouble);

  void CopyKept(const JournalEntry& operation, const std::filesystem::path& file,
                std::wstring_view text) override;
  void ConfigurationSent(const JournalEntry& operation, std::wstring_view text) override;
  void Journaled(const JournalEntry& entry) override;

 private:
  void Recording(const std::function<void()>& record);

  Registry& registry_;
  std::wstring machine_;
  Trouble trouble_;
};

}  // namespace tavio
