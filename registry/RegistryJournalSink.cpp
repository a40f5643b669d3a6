/*
 * Each single-unit record goes into the registry when it can be reached and into the outbox file
 * when it cannot. The overrides build one pending record each and hand it to Recording, which
 * first writes what the outbox still owes and then the new record. owedWritten_ remembers that
 * this debt was dealt with, and is cleared when the registry is lost. OpenJournalRegistry puts
 * registry, outbox and sink together, trying the debt once on opening.
 */
#include "registry/RegistryJournalSink.h"

#include <exception>
#include <utility>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "registry/RegistryStationLedger.h"

namespace tavio {

// Without an outbox, a record that cannot be written is told to trouble and then dropped. The
// registry is borrowed and has to outlive the sink.
RegistryJournalSink::RegistryJournalSink(Registry& registry, std::wstring machine, Trouble trouble)
    : registry_(&registry), machine_(std::move(machine)), trouble_(std::move(trouble)) {}

RegistryJournalSink::RegistryJournalSink(Registry* registry, RegistryOutbox outbox,
                                         std::wstring machine, Trouble trouble)
    : registry_(registry),
      outbox_(std::move(outbox)),
      machine_(std::move(machine)),
      trouble_(std::move(trouble)) {}

void RegistryJournalSink::CopyKept(const JournalEntry& operation, const std::filesystem::path& file,
                                   std::wstring_view text) {
  // The file's name goes in without its folder: backups/a.txt is recorded as a.txt.
  Recording(PendingCopy{{operation.time,
                         {machine_, operation.port},
                         operation.podCode,
                         operation.simNumber,
                         PathToWide(file.filename()),
                         std::wstring(text)}});
}

void RegistryJournalSink::ConfigurationSent(const JournalEntry& operation, std::wstring_view text) {
  Recording(PendingConfiguration{{operation.time,
                                  {machine_, operation.port},
                                  operation.podCode,
                                  operation.simNumber,
                                  std::wstring(text)}});
}

void RegistryJournalSink::Journaled(const JournalEntry& entry) {
  Recording(PendingOperation{entry, machine_});
}

// True lets the caller go on to its own record, even after a refused write; a registry lost on the
// way gives false. Once owedWritten_ is set the outbox file is not read again.
bool RegistryJournalSink::WriteOwed() {
  if (!outbox_ || owedWritten_) {
    return true;
  }
  try {
    outbox_->WriteInto(*registry_);
    owedWritten_ = true;
    return true;
  } catch (const RegistryError& error) {
    if (error.Fault() != RegistryFault::CannotOpen) {
      // A write the registry refuses stays in the outbox; this record goes on.
      trouble_(error.Message());
      owedWritten_ = true;
      return true;
    }
    trouble_(error.Message());
    return false;
  }
}

// WritePendingInto takes the record by const reference, so it is still whole when the catch below
// has to keep it. keep moves the record away and so may run once for each record.
void RegistryJournalSink::Recording(PendingWhat what) {
  const auto keep = [&] {
    if (!outbox_->Keep(std::move(what))) {
      trouble_(L"impossibile scrivere in " + PathToWide(outbox_->File()));
    }
  };
  if (registry_ == nullptr) {
    if (outbox_) {
      keep();
    }
    return;
  }
  // When the older records could not go in, the new one is kept behind them and not tried on its
  // own.
  if (!WriteOwed()) {
    keep();
    return;
  }
  try {
    WritePendingInto(*registry_, what);
  } catch (const RegistryError& error) {
    trouble_(error.Message());
    if (outbox_ && error.Fault() == RegistryFault::CannotOpen) {
      // Lost on the way: kept, and written with what the outbox holds once it answers.
      owedWritten_ = false;
      keep();
    }
  } catch (const std::exception& error) {
    // Whatever else went wrong below the registry: the operation goes on all the same.
    trouble_(Utf8ToWide(error.what()));
  }
}

std::optional<RegistryOutbox> OutboxOf(const RegistryLocation& location) {
  if (location.kind == RegistryKind::Off) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> file = OutboxPathFor(location);
  return file ? std::optional<RegistryOutbox>(RegistryOutbox(*file)) : std::nullopt;
}

void WriteOwedRecords(RegistryOutbox& outbox, Registry& registry) {
  try {
    outbox.WriteInto(registry);
  } catch (const RegistryError& error) {
    if (error.Fault() == RegistryFault::CannotOpen) {
      throw;  // lost already
    }
    // A write the registry refuses stays in the outbox; the caller goes on.
  }
}

JournalRegistry OpenJournalRegistry(const RegistryLocation& location,
                                    const RegistryPasswordPrompt& askPassword,
                                    const RegistryJournalSink::Trouble& trouble) {
  JournalRegistry opened;
  if (location.kind == RegistryKind::Off) {
    return opened;
  }
  std::optional<RegistryOutbox> outbox = OutboxOf(location);
  try {
    opened.registry = OpenRegistry(location, RegistryOptions(), askPassword);
    if (opened.registry && outbox) {
      WriteOwedRecords(*outbox, *opened.registry);
    }
  } catch (const RegistryError& error) {
    // Out of reach, or its place holding something else for now: the
    // records wait in the outbox for the registry to be there again.
    opened.registry.reset();
    trouble(error.Message());
    if (!outbox) {
      return opened;
    }
  } catch (const std::exception& error) {
    trouble(Utf8ToWide(error.what()));
    // Other failures leave both pointers null, so nothing is recorded, even when there is an
    // outbox.
    return {};
  }
  const std::wstring machine = RegistryOptions().machine;
  // The sink holds a raw pointer to the registry that opened owns, so the two have to stay
  // together. After a failed opening the pointer is null and the sink fills the outbox.
  opened.sink = outbox ? std::make_unique<RegistryJournalSink>(opened.registry.get(),
                                                               std::move(*outbox), machine, trouble)
                       : std::make_unique<RegistryJournalSink>(*opened.registry, machine, trouble);
  return opened;
}

}  // namespace tavio
