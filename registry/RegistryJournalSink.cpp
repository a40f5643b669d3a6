#include "registry/RegistryJournalSink.h"

#include <exception>
#include <utility>

#include "base/CodePage.h"
#include "base/PathText.h"

namespace tavio {

RegistryJournalSink::RegistryJournalSink(Registry& registry, std::wstring machine, Trouble trouble)
    : registry_(registry), machine_(std::move(machine)), trouble_(std::move(trouble)) {}

void RegistryJournalSink::CopyKept(const JournalEntry& operation, const std::filesystem::path& file,
                                   std::wstring_view text) {
  Recording([&] {
    registry_.RecordCopy({operation.time,
                          {machine_, operation.port},
                          operation.podCode,
                          operation.simNumber,
                          PathToWide(file.filename()),
                          std::wstring(text)});
  });
}

void RegistryJournalSink::ConfigurationSent(const JournalEntry& operation, std::wstring_view text) {
  Recording([&] {
    registry_.RecordConfigurationSent({operation.time,
                                       {machine_, operation.port},
                                       operation.podCode,
                                       operation.simNumber,
                                       std::wstring(text)});
  });
}

void RegistryJournalSink::Journaled(const JournalEntry& entry) {
  Recording([&] { registry_.RecordOperation(entry, machine_); });
}

void RegistryJournalSink::Recording(const std::function<void()>& record) {
  try {
    record();
  } catch (const RegistryError& error) {
    trouble_(error.Message());
  } catch (const std::exception& error) {
    // Whatever else went wrong below the registry: the operation goes on all the same.
    trouble_(Utf8ToWide(error.what()));
  }
}

}  // namespace tavio
