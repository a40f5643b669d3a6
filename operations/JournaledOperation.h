#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "operations/DeviceSession.h"

namespace tavio {

// One device operation with its copy and its journal line, as every front
// end runs them. Begun, it gives the session the front end's settings (the
// port, the backup folder, the journal file) and forgets what the previous
// operation left: its outcome text and its copy. Ended, it appends the
// operation's line to the journal: the port, the device's POD code and SIM
// number as far as the session knows them, the operation, the outcome the
// operator saw and the copy kept first; the session's sink, when it has one,
// is told of the line (and of the copy and the configuration sent) even
// without a journal file. An operation refused because another one runs
// changes none of that (the running one's state stays) and gets no line;
// nor does anything when there is neither a journal file nor a sink.
class JournaledOperation {
 public:
  JournaledOperation(DeviceSession& session, JournalSettings settings, std::wstring_view operation);
  JournaledOperation(const JournaledOperation&) = delete;
  JournaledOperation& operator=(const JournaledOperation&) = delete;

  // Appends the line; false when it could not be written.
  bool End(Outcome outcome);

 private:
  DeviceSession& session_;
  std::wstring operation_;
  bool refused_;
};

struct JournaledOutcome {
  Outcome outcome;
  bool journaled;  // false: the journal line could not be written
};

// Runs `run`, the whole operation, as one JournaledOperation.
JournaledOutcome RunJournaled(DeviceSession& session, JournalSettings settings,
                              std::wstring_view operation, const std::function<Outcome()>& run);

// One more line from inside the running operation, for a step that is an
// operation of its own to the operator (a relay switched in test mode): the
// running operation's port and journal file, the unit as far as known, and
// `outcome`. True when written, or when there is no journal.
bool JournalStep(DeviceSession& session, std::wstring_view operation, std::wstring_view outcome);

// The operations as the journal names them (both front ends alike).
inline constexpr std::wstring_view kJournalReadConfig = L"Lettura dati configurazione";
inline constexpr std::wstring_view kJournalSendConfig = L"Invio dati configurazione";
inline constexpr std::wstring_view kJournalCompareConfig = L"Confronto configurazione";
inline constexpr std::wstring_view kJournalReadLog = L"Lettura log";
inline constexpr std::wstring_view kJournalClearLog = L"Azzera log";
inline constexpr std::wstring_view kJournalFactoryDefaults =
    L"Ripristino configurazione di fabbrica";
inline constexpr std::wstring_view kJournalDeviceInfo = L"Lettura informazioni Tavio";
inline constexpr std::wstring_view kJournalTestMode = L"Modalità di test";
inline constexpr std::wstring_view kJournalDisconnectRelay = L"Modalità di test: DISTACCO";
inline constexpr std::wstring_view kJournalRestoreRelay = L"Modalità di test: RIPRISTINO";
inline constexpr std::wstring_view kJournalFirmwareUpdate = L"Aggiornamento firmware";

}  // namespace tavio
