#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CsvText.h"
#include "operations/OperationJournal.h"
#include "registry/RegistryConnection.h"
#include "registry/UnitIdentity.h"
#include "station/UnitRecord.h"

namespace tavio {

// Where a unit was worked on: the computer and its port ("COM3" or a device path).
struct Bench {
  std::wstring machine;
  std::wstring port;
};

// What the registry takes from the computer it runs on; tests fix them.
struct RegistryOptions {
  RegistryOptions();
  std::wstring machine;     // this computer, for what the registry records itself (a release)
  std::string toolVersion;  // recorded with each schema upgrade
  std::function<std::chrono::system_clock::time_point()> now;
  LocalTimeOf localTime;  // the times in messages, lists and exports
};

// A unit's place in the fleet: which POD it serves, since when, from which bench.
enum class AssignmentState {
  Claimed,   // being provisioned for the POD
  Current,   // provisioned OK: the unit serves the POD
  Released,  // no longer (a failed provisioning, a unit taken away)
};

struct RegistryClaim {
  std::int64_t assignment = 0;
  std::wstring podCode;    // as the row gave it
  std::wstring simNumber;  // in international form
  Bench bench;
};

enum class ClaimRefusal {
  None,
  NoSimNumber,             // the unit's SIM number is no phone number
  NoPodCode,               // empty, or longer than a POD code can be
  UnitServesAnotherPod,    // the unit serves, or is being provisioned for, another POD
  PodServedByAnotherUnit,  // the POD is served, or being provisioned, by another unit
  AlreadyDone,             // this unit serves this POD already: the row is done
  InProgressElsewhere,     // this unit is being provisioned for this POD on another computer
};

struct ClaimResult {
  std::optional<RegistryClaim> granted;
  ClaimRefusal refusal = ClaimRefusal::None;
  std::wstring reason;  // in Italian, with when and where the other work was done
};

struct ClaimRequest {
  std::wstring podCode;
  UnitIdentity unit;
  Bench bench;
  std::wstring stationOperator;
};

struct ReleaseResult {
  bool released = false;
  std::wstring podCode;  // the POD the unit no longer serves
  std::wstring reason;   // why nothing was released, in Italian
};

// One assignment as the look-ups show it.
struct AssignmentView {
  std::wstring podCode;
  std::wstring simNumber;
  std::wstring imei;  // empty: not known
  std::wstring imsi;
  std::wstring firmwareVersion;  // the unit's last known
  AssignmentState state = AssignmentState::Claimed;
  std::chrono::system_clock::time_point claimed;
  std::optional<std::chrono::system_clock::time_point> since;  // provisioned OK
  std::optional<std::chrono::system_clock::time_point> until;  // released
  Bench bench;
  std::wstring stationOperator;
  std::wstring verdict;
  std::wstring releaseReason;
  std::wstring releasedBy;
};

enum class HistoryKind {
  Claimed,            // a bench took the POD for the unit
  StationUnit,        // the station's record of the unit: verdict and signal
  Released,           // the unit no longer serves the POD
  Operation,          // a device operation as the journal records it
  ConfigurationSent,  // the whole configuration, and what changed from the one before
  CopyKept,           // the copy of the configuration kept before a write
};

// One field of a configuration that differs from the configuration sent before it.
struct ConfigChange {
  std::wstring key;  // "numeri" (the text's key without " =")
  std::wstring before;
  std::wstring after;
};

struct HistoryEvent {
  std::chrono::system_clock::time_point time;
  HistoryKind kind = HistoryKind::Operation;
  Bench bench;
  std::wstring podCode;
  std::wstring simNumber;
  std::wstring title;                   // the operation, the verdict, the release's reason ...
  std::wstring detail;                  // the outcome, who released, the read-back ...
  std::wstring fileName;                // the copy kept (an operation's, a copy's)
  std::wstring text;                    // the configuration sent, the copy
  std::vector<ConfigChange> changes;    // ConfigurationSent
  std::optional<SignalFigures> signal;  // StationUnit, when measured
};

// The configuration sent to a unit, whole, and the copy kept before a write.
struct SentConfiguration {
  std::chrono::system_clock::time_point time;
  Bench bench;
  std::wstring podCode;
  std::wstring simNumber;
  std::wstring text;
};
struct KeptCopy {
  std::chrono::system_clock::time_point time;
  Bench bench;
  std::wstring podCode;
  std::wstring simNumber;
  std::wstring fileName;
  std::optional<std::wstring> text;  // nothing: the file could not be read
};

// Where an imported file came from.
struct ImportSource {
  std::wstring fileName;
  std::wstring machine;  // the computer that wrote it: neither file names it
  std::wstring importedBy;
};

struct ImportResult {
  bool alreadyImported = false;       // this very content was imported before: nothing done
  std::optional<std::wstring> fault;  // why the file is not what it was taken for, in Italian
  int linesRead = 0;
  int linesRecorded = 0;    // new to the registry
  int linesKnown = 0;       // already there (a longer copy of the file, or recorded live)
  int linesUnreadable = 0;  // without a time the registry can order
  // What an imported OK line could not make current, in Italian (another
  // unit served that POD, the unit served another).
  std::vector<std::wstring> notes;
};

inline constexpr std::size_t kFindLimit = 200;

// The fleet registry: the one owner of which unit serves which POD, and of
// the record of what was done to each, whichever bench and day it was. All
// of it goes through one RegistryConnection, so that the file of one
// computer (SQLite) and a server (PostgreSQL) serve the same calls. Every
// call throws RegistryError when the engine fails; refusals are results.
class Registry {
 public:
  // Makes the schema ready (PrepareRegistrySchema): throws NewerSchema for a
  // registry of a newer tool, having written nothing.
  explicit Registry(std::unique_ptr<RegistryConnection> connection,
                    RegistryOptions options = RegistryOptions());
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // A bench takes `request.podCode` for the unit, in one write transaction:
  // refused when the unit serves (or is being provisioned for) another POD,
  // when another unit serves (or is being provisioned for) the POD, and when
  // this unit serves the POD already; granted otherwise, the assignment
  // recorded as claimed. The unit's identity and the POD are recorded either
  // way. Asked again from the same computer for the same unit and POD (a
  // station started again after a crash), the claim in progress is given back.
  ClaimResult Claim(const ClaimRequest& request);
  // The station's end of the claimed unit: its record, signal readings,
  // configuration sent and copy (read from record.backupFile) are recorded;
  // OK makes the assignment current, a failure releases it with the verdict
  // as the reason. A note, in Italian, when the claim was no longer in
  // progress (released meanwhile): then only the record is kept.
  std::optional<std::wstring> Finish(const RegistryClaim& claim, const UnitRecord& record);
  // The unit with `simNumber` no longer serves its POD (or gives up the one
  // it was being provisioned for): recorded with `reason` and `who`, and the
  // release is itself an operation in its history.
  ReleaseResult Release(std::wstring_view simNumber, std::wstring_view reason,
                        std::wstring_view who);

  // A device operation as the journal records it, done on `machine`. A line
  // recorded before (live, or from an imported journal) is not repeated.
  void RecordOperation(const JournalEntry& entry, std::wstring_view machine);
  void RecordConfigurationSent(const SentConfiguration& sent);
  void RecordCopy(const KeptCopy& copy);

  // The assignments that `text` names, newest first, at most `limit`: a POD
  // code (or part of one, any case), a SIM number (any form, or its last
  // digits), an IMEI, a day ("2026-12-14" or "14/12/2026", the day it was
  // claimed), a computer or a port, or words of the verdict or of the reason
  // of a release.
  std::vector<AssignmentView> Find(std::wstring_view text, std::size_t limit = kFindLimit);
  // Everything recorded about the POD or the unit (SIM number) `podOrSim`
  // names, newest first.
  std::vector<HistoryEvent> History(std::wstring_view podOrSim);
  // The assignments claimed in [from, to), oldest first, for RegistryExportCsv.
  std::vector<AssignmentView> Export(std::chrono::system_clock::time_point from,
                                     std::chrono::system_clock::time_point to);

  // A journal (either form: ";" with a byte-order mark, or the earlier ",")
  // or a station report (read by the names of its columns), each recorded
  // once: a content imported before is not read again, and a line already
  // known (a file that grew since) is not repeated. An OK line of a report
  // makes its unit serve its POD when neither is taken.
  ImportResult ImportJournal(std::string_view bytes, const ImportSource& source);
  ImportResult ImportStationReport(std::string_view bytes, const ImportSource& source);
  // The file at `file`, a journal or a station report as its header shows.
  ImportResult ImportFile(const std::filesystem::path& file, const ImportSource& source);

  RegistryConnection& Connection() { return *connection_; }

 private:
  ClaimResult ClaimOnce(const ClaimRequest& request);

  std::unique_ptr<RegistryConnection> connection_;
  RegistryOptions options_;
};

// The SQLite registry at `file` (DefaultRegistryPath() unless the user gave
// another), refused on a network drive.
std::unique_ptr<Registry> OpenSqliteRegistry(const std::filesystem::path& file,
                                             RegistryOptions options = RegistryOptions());

// The export as a CSV file for spreadsheets set to Italian: ";" between
// fields, a UTF-8 byte-order mark, CR LF, a header, times as dd/mm/yyyy hh:mm:ss.
std::string RegistryExportCsv(std::span<const AssignmentView> rows,
                              const LocalTimeOf& localTime = SystemLocalTime);

// "in programmazione", "in servizio", "rilasciato".
std::wstring_view AssignmentStateText(AssignmentState state);

}  // namespace tavio
