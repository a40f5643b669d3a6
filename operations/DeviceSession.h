#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Buffer.h"
#include "link/Clock.h"
#include "link/Link.h"
#include "operations/DeviceExchange.h"
#include "operations/FrontEnd.h"
#include "operations/JournalSink.h"
#include "operations/OperationJournal.h"

namespace tavio {

// How a device operation ended, for front ends that report it (tavio-cli's exit code).
enum class Outcome {
  Done,          // succeeded, or its result view was shown
  Failed,        // a failure was reported to the operator
  NotConfirmed,  // the confirmation was not given: nothing was sent
  Refused,       // another device operation was running: nothing was done
};

// The bytes of the script file being sent.
using FileBuffer = std::array<std::uint8_t, kBufferSize>;

// Where an operation's copy and journal line go, and the port the line
// names: the front end's choices, which the session takes as each operation
// begins (JournaledOperation).
struct JournalSettings {
  std::wstring port;  // "COM3" or a device path
  // Where a copy of the device's configuration is kept before an operation
  // overwrites it; empty: no copy, and the device sees only the operation's
  // own sequence.
  std::filesystem::path backupFolder;
  std::filesystem::path journalFile;  // empty: no journal line
};

// What the copy before a write and the journal know in one session.
struct SessionJournal {
  JournalSettings settings;  // those of the operation that runs or ran last
  // The device's POD code and SIM number, once an operation of this session
  // has read or sent them (DeviceSession::NotePodCode, NoteSimNumber), and
  // only while the unit cannot have changed since.
  std::optional<std::wstring> podCode;
  std::optional<std::wstring> simNumber;
  // LostExchanges when each was learnt: a later lost exchange forgets it.
  std::uint64_t podCodeLostCount = 0;
  std::uint64_t simNumberLostCount = 0;

  // The unit may have changed (another port): nothing of it is known.
  void ForgetUnit() {
    podCode.reset();
    simNumber.reset();
  }
  // Lines that could not be written (the file held open, a full disk): kept
  // and written, before its own, with the next line that can be.
  std::vector<JournalEntry> unwritten;
  // The copy kept by the operation that runs or ran last; empty when none.
  std::filesystem::path backupFile;
  // For the sink: the configuration kept in backupFile, as read (nothing for
  // no copy, or a copy of the log), and the configuration the operation
  // wrote into the device. Each is told once, with the next line.
  std::optional<std::wstring> backupText;
  std::optional<std::wstring> sentConfiguration;
  // Told of every line as it is made; null: nothing else records them. The
  // front end's, for the whole session.
  JournalSink* sink = nullptr;
};

class TestMode;

// Where the reading operations put what they read, instead of showing it,
// for a flow that reads the unit as a step of its own (the SMS test).
class ResultViews {
 public:
  virtual ~ResultViews() = default;
  virtual void ShowConfigDialog(ConfigData& data) = 0;
  virtual void ShowInfoDialog(const std::wstring& firmwareVersionText,
                              std::wstring& simNumberText) = 0;
  virtual void ShowTestModeDialog(TestMode& testMode) = 0;
};

// The device state that lives for the whole run, once: the exchange with its
// buffer, the log buffer, the file buffer and the two texts of the device
// information. The configuration belongs to the front end's document.
class DeviceSession {
 public:
  DeviceSession(Link& link, FrontEnd& frontEnd, Clock& clock, std::wstring programName,
                std::filesystem::path programFolder);
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  DeviceExchange& Exchange() { return exchange_; }
  FrontEnd& Front() { return exchange_.Front(); }
  TextBuffer& LogBuffer() { return *logBuffer_; }
  tavio::FileBuffer& FileBuffer() { return *fileBuffer_; }
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }
  // A second place for the firmware files, for a program folder that the
  // operator cannot write to (see UserFirmwareFolder).
  void SetUserFirmwareFolder(std::filesystem::path folder) {
    userFirmwareFolder_ = std::move(folder);
  }
  // Where a firmware update takes its files: the program folder; the user's
  // folder instead only when the program folder lacks one of the five and the
  // user's folder has them all.
  std::filesystem::path FirmwareFolder() const;

  std::wstring FirmwareVersionText;
  std::wstring SimNumberText;

  // Whether a send first reads the device's configuration and shows what it
  // will change (FrontEnd::ReviewChanges); off, with no backup folder
  // either, the device sees only the send's own sequence.
  bool ReviewBeforeSend = false;
  // The copy before a write and the journal (JournaledOperation.h).
  SessionJournal Journal;
  // What was read from (or sent to) the unit the session talks to. Another
  // POD code than the one known means another unit: its SIM is not known.
  void NotePodCode(std::wstring podCode);
  void NoteSimNumber(std::wstring simNumber);
  // Forgets what the session knew of a unit that may have been replaced
  // since, because an exchange got no answer or lost the line.
  void ForgetUnitAfterLostExchanges();

  // The reading operations' results go to `views` while set, else to the
  // front end's dialogs.
  void TakeResults(ResultViews* views) { resultViews_ = views; }
  void ShowConfigResult(ConfigData& data);
  void ShowInfoResult();
  void ShowTestModeResult(TestMode& testMode);

  // True while a device operation runs; a second one is then refused.
  bool OperationRunning() const { return operationRunning_; }

 private:
  friend class OperationGuard;

  DeviceExchange exchange_;
  // 64 KiB each: on the heap rather than inside whatever object holds the session.
  std::unique_ptr<TextBuffer> logBuffer_;
  std::unique_ptr<tavio::FileBuffer> fileBuffer_;
  std::filesystem::path programFolder_;
  std::filesystem::path userFirmwareFolder_;
  bool operationRunning_ = false;
  ResultViews* resultViews_ = nullptr;
};

// Marks a device operation as running for its lifetime, so that no second one
// starts meanwhile (window messages are handled during an operation, and a
// command dispatched then would share the exchange buffer). The front end is
// told when the operation starts and ends.
class OperationGuard {
 public:
  explicit OperationGuard(DeviceSession& session);
  ~OperationGuard();
  OperationGuard(const OperationGuard&) = delete;
  OperationGuard& operator=(const OperationGuard&) = delete;

  // False when another operation was already running: this one must not start.
  bool Acquired() const { return acquired_; }

 private:
  DeviceSession& session_;
  bool acquired_;
};

// How the operations read a link result: 1 no reply, 2 and 3 a failed
// exchange, any other value success.
enum class LinkOutcome { Done, NoReply, Failed };
LinkOutcome ClassifyResult(int linkResult);

// The two texts an operation shows when its own command fails.
struct LinkFailureTexts {
  std::wstring_view noReply;  // result 1
  std::wstring_view failed;   // results 2 and 3
};

// Shows the text for a failed `linkResult` with `flags`; true when the result
// counts as success (nothing shown then).
bool CheckLinkResult(DeviceExchange& exchange, int linkResult, unsigned flags,
                     const LinkFailureTexts& texts);

// The mode step of the operations that work in script mode: on failure the
// busy box closes and `failureText` is shown with `flags`.
bool EnsureScriptModeOrReport(DeviceExchange& exchange, BusyBox& busy, unsigned flags,
                              std::wstring_view failureText);

// Reading the configuration or the log: busy box, script mode, the file
// command (`command`) through LeggiFile, and the failure messages. True when
// the reply is in the exchange buffer; the busy box is closed either way.
bool ReadFileInScriptMode(DeviceExchange& exchange, std::string_view command);

}  // namespace tavio
