#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "operations/JournalSink.h"
#include "registry/OpenRegistry.h"
#include "registry/Registry.h"
#include "registry/RegistryOutbox.h"

namespace tavio {

// The journal's lines into the fleet registry, as done on `machine`: each
// operation (RecordOperation), the configuration sent whole and the copy
// kept before a write. A record the registry refuses or cannot write is
// told to `trouble` (the registry's reason, in Italian) and leaves the
// operation to go on as without a registry.
//
// With an outbox, a record the registry cannot take because it cannot be
// reached (never opened, or lost on the way) is kept there instead, and
// what the outbox holds is written first at the sink's next record that
// reaches the registry (the next command's, or the start of any command
// that opens the registry: RegistryOutbox::WriteInto).
class RegistryJournalSink final : public JournalSink {
 public:
  using Trouble = std::function<void(const std::wstring& reason)>;

  RegistryJournalSink(Registry& registry, std::wstring machine, Trouble trouble);
  // `registry` null: it could not be opened, every record goes to `outbox`.
  RegistryJournalSink(Registry* registry, RegistryOutbox outbox, std::wstring machine,
                      Trouble trouble);

  void CopyKept(const JournalEntry& operation, const std::filesystem::path& file,
                std::wstring_view text) override;
  void ConfigurationSent(const JournalEntry& operation, std::wstring_view text) override;
  void Journaled(const JournalEntry& entry) override;

 private:
  void Recording(PendingWhat what);
  // What the outbox holds into the registry; false when it was lost on the way.
  bool WriteOwed();

  Registry* registry_;
  std::optional<RegistryOutbox> outbox_;
  bool owedWritten_ = false;
  std::wstring machine_;
  Trouble trouble_;
};

// The outbox beside the registry at `location` (OutboxPathFor); nothing for
// Off or a place that names none.
std::optional<RegistryOutbox> OutboxOf(const RegistryLocation& location);

// What `outbox` still holds into `registry`, just opened. Throws RegistryError
// (CannotOpen) when the registry is lost on the way; a write the registry
// refuses stays in the outbox and the caller goes on.
void WriteOwedRecords(RegistryOutbox& outbox, Registry& registry);

// A front end's registry for its single-unit operations, with the sink its
// session tells them to.
struct JournalRegistry {
  std::unique_ptr<Registry> registry;         // null: off, or not reached (see sink)
  std::unique_ptr<RegistryJournalSink> sink;  // null: off; else over registry or the outbox
};

// The registry at `location` and a sink over it, as done on this computer:
// nothing for Off. What the outbox beside it still holds is written first;
// a registry that cannot be opened (out of reach, or its place holding
// something else for now) is told to `trouble` and its records wait in the
// outbox (OutboxPathFor) until a later sink reaches it.
JournalRegistry OpenJournalRegistry(const RegistryLocation& location,
                                    const RegistryPasswordPrompt& askPassword,
                                    const RegistryJournalSink::Trouble& trouble);

}  // namespace tavio
