#include "station/StationSlot.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "base/CodePage.h"
#include "base/UnicodeSpace.h"
#include "config/ConfigFields.h"
#include "config/ConfigText.h"
#include "operations/DeviceInfo.h"
#include "operations/DeviceSession.h"
#include "operations/FirmwareUpdate.h"
#include "operations/JournaledOperation.h"
#include "operations/ReadConfig.h"
#include "operations/SafetyNet.h"
#include "operations/SendConfig.h"
#include "operations/TestMode.h"
#include "sms/SmsStatusCheck.h"
#include "station/PresenceProbe.h"
#include "station/ServedUnitLink.h"
#include "station/StationReport.h"
#include "station/UnattendedFrontEnd.h"

namespace tavio {
namespace {

// The fields, each named by `name` from its key: by the key itself
// (Utf8ToWide) in the report's columns, which scripts read too; as the
// configuration dialog names it (FieldLabel) for the operator.
std::wstring FieldList(std::span<const FieldDifference> differences,
                       std::wstring (*name)(std::string_view key)) {
  std::wstring list;
  for (const FieldDifference& difference : differences) {
    list += (list.empty() ? L"" : L", ") + name(difference.key);
  }
  return list;
}

// Why an exchange failed, as a unit's verdict says it.
std::wstring FailureCause(const ExchangeFailure& failure) {
  switch (failure.result) {
    case kLinkNoReply:
      return L"nessuna risposta dal Tavio";
    case kLinkFailed:
      return L"collegamento perso (Tavio scollegato?)";
    default:
      break;
  }
  if (!failure.errorLine.empty()) {
    return L"il modulo ha risposto " + AnsiToWide(failure.errorLine);
  }
  return L"risposta incompleta o non valida dal Tavio";
}

std::vector<FieldDifference> AllFields(const ConfigData& data) {
  std::vector<FieldDifference> fields;
  for (const ConfigField& field : kConfigFields) {
    std::string_view key = field.key;
    key.remove_suffix(2);  // " ="
    fields.push_back({key, {}, data.*field.member});
  }
  return fields;
}

// A step that failed, and why (UnattendedFrontEnd::StepFault, or the slot's own reason).
struct StepFailure {
  StationStep step;
  std::wstring message;
};

// Why a unit ended with no row, so with no record: it is no failed unit.
enum class Unserved {
  NoRowLeft,  // every row it could get is done or named for another SIM
  Gone,       // unplugged while it waited for a row
  Replaced,   // another unit answers in its place, and is served next
};

// How one unit's turn on the port ended.
struct UnitTurn {
  std::optional<UnitRecord> record;  // none for a unit that was not served
  std::optional<Unserved> unserved;
};

constexpr std::wstring_view kStoppedBeforeStep = L"fermato dall'operatore prima di questo passo";

}  // namespace

std::wstring FirmwareVersionOf(std::wstring_view reply) {
  while (!reply.empty()) {
    const std::size_t end = reply.find_first_of(L"\r\n");
    const std::wstring_view line =
        TrimUnicodeSpace(end == std::wstring_view::npos ? reply : reply.substr(0, end));
    if (!line.empty() && line != L"OK") {
      return std::wstring(line);
    }
    if (end == std::wstring_view::npos) {
      break;
    }
    reply.remove_prefix(end + 1);
  }
  return {};
}

std::wstring SignalFault(const SignalFigures& figures, int minSignal) {
  if (!figures.csqMean) {
    return figures.readings.empty() ? L"nessuna lettura completata"
                                    : L"nessuna lettura con un livello di segnale";
  }
  if (*figures.csqMean < minSignal) {
    return L"segnale debole: CSQ medio " + Utf8ToWide(ItalianDecimal(*figures.csqMean)) +
           L", minimo " + std::to_wstring(minSignal);
  }
  return {};
}

class StationSlot::Impl {
 public:
  Impl(Link& link, Clock& clock, std::wstring port, UnitQueue& queue,
       const StationSettings& settings, StationObserver& observer,
       const std::atomic<bool>& stopRequested, std::vector<UnitRecord>& units,
       StationReportWriter* report, StationLedger* ledger)
      : ownReport_(report == nullptr && !settings.reportFile.empty()
                       ? std::make_unique<StationReportWriter>(settings.reportFile)
                       : nullptr),
        report_(report != nullptr ? report : ownReport_.get()),
        ledger_(ledger),
        unitLink_(link),
        frontEnd_([this](std::wstring_view text) { Detail(text); }, stopRequested),
        session_(unitLink_, frontEnd_, clock, L"Tavio", settings.firmwareFolder),
        probeExchange_(link, frontEnd_, clock, L"Tavio"),
        presence_(probeExchange_, settings.probeInterval, stopRequested),
        queue_(queue),
        settings_(settings),
        observer_(observer),
        stop_(stopRequested),
        units_(units),
        text_(std::make_unique<ConfigText>()) {
    progress_.port = std::move(port);
    frontEnd_.SetSignalTime(settings.signalTime);
  }

  void Run() {
    // No wait outlives the rows: the last unit may stay plugged in, the run is over all the same.
    // The rows done at another bench count as done, as the ledger tells them.
    const auto rowsLeft = [this] {
      LearnRowsDoneElsewhere();
      return !queue_.AllDone();
    };
    // A unit already known to be on the port, served without waiting for one.
    Presence next = Presence::Absent;
    // The last unit got no row and may still be plugged in.
    bool unitWithoutRow = false;
    while (!stop_ && !queue_.AllDone()) {
      Presence presence = next;
      next = Presence::Absent;
      unitWithoutRow = false;
      if (presence == Presence::Absent) {
        Step(StationStep::WaitDevice);
        presence = presence_.WaitForUnit(rowsLeft);
        if (presence == Presence::Absent) {
          break;  // stopped, or nothing left to do
        }
      }
      // A unit served straight after the one before shows no row of that one.
      progress_.row = 0;
      progress_.podCode.clear();
      UnitTurn turn = RunUnit(presence == Presence::AtMode);
      if (turn.record) {
        units_.push_back(std::move(*turn.record));
      }
      if (turn.unserved == Unserved::Replaced) {
        next = Presence::ScriptMode;
        continue;
      }
      if (turn.unserved == Unserved::Gone) {
        continue;
      }
      unitWithoutRow = turn.unserved == Unserved::NoRowLeft;
      if (stop_ || settings_.once) {
        break;
      }
      Step(unitWithoutRow ? StationStep::NoRow : StationStep::WaitUnplug);
      if (presence_.WaitForUnplug(rowsLeft, simForRow_) == UnplugWait::AnotherUnit) {
        next = Presence::ScriptMode;
      }
    }
    Step(StationStep::Stopped);
    if (unitWithoutRow) {
      // The slot ends with that unit still plugged in: the panel keeps saying so.
      Detail(StationStepName(StationStep::NoRow));
    }
  }

 private:
  void Step(StationStep step) {
    progress_.step = step;
    progress_.detail.clear();
    if (step == StationStep::WaitDevice || step == StationStep::Stopped) {
      progress_.row = 0;
      progress_.podCode.clear();
    }
    observer_.SlotChanged(progress_);
  }
  void Detail(std::wstring_view text) {
    if (progress_.detail == text) {
      return;
    }
    progress_.detail = text;
    observer_.SlotChanged(progress_);
  }

  // Runs `operation` as the step `step`; on failure, why: what it showed
  // (or `otherwise`) and, when it stopped at a failed exchange, the cause.
  // `plainFailure` is a message of the operation that says no more than
  // that the step failed: the cause then stands alone.
  std::optional<StepFailure> RunStep(StationStep step, const std::function<Outcome()>& operation,
                                     std::wstring_view otherwise,
                                     std::wstring_view plainFailure = {}) {
    if (stop_) {
      return StepFailure{step, std::wstring(kStoppedBeforeStep)};
    }
    Step(step);
    frontEnd_.ForgetStep();
    DeviceExchange& exchange = session_.Exchange();
    exchange.ForgetFailure();
    const Outcome outcome = operation();
    std::optional<std::wstring> fault = frontEnd_.StepFault(outcome, otherwise);
    if (!fault) {
      return std::nullopt;
    }
    const std::optional<ExchangeFailure>& failure = exchange.FirstFailure();
    if (failure && !failure->toldAsNoReply) {
      const std::wstring cause = FailureCause(*failure);
      fault = !plainFailure.empty() && *fault == plainFailure ? cause : *fault + L": " + cause;
    }
    return StepFailure{step, std::move(*fault)};
  }

  UnitTurn RunUnit(bool atMode) {
    DeviceExchange& exchange = session_.Exchange();
    UnitRecord record;
    record.port = progress_.port;
    record.started = exchange.Now();
    record.stationOperator = settings_.stationOperator;
    if (settings_.smsModem != nullptr) {
      record.smsTest.emplace();  // its columns, empty until the step has run
    }
    // Whatever the session knew belongs to the unit before.
    session_.Journal.ForgetUnit();
    simForRow_.clear();
    unitLink_.Serve();
    JournaledOperation journaled(
        session_, {progress_.port, settings_.backupFolder, settings_.journalFile}, kJournalStation);
    std::optional<std::size_t> row;
    std::optional<Unserved> unserved;
    ledgerToken_.reset();
    const std::optional<StepFailure> failure = RunSteps(record, row, unserved, atMode);
    unitLink_.EndService();
    if (unserved) {
      return {std::nullopt, unserved};
    }
    record.ok = !failure;
    record.verdict =
        failure ? std::wstring(StationStepName(failure->step)) + L": " + failure->message : L"OK";
    record.ended = exchange.Now();
    if (row) {
      queue_.Finish(*row, record.ok, record.verdict, record.simNumber);
    }
    Step(StationStep::Record);
    if (ledgerToken_) {
      ledger_->Finish(*std::exchange(ledgerToken_, std::nullopt), record);
    }
    const bool reported = report_ == nullptr || report_->Append(record);
    exchange.NoteOutcome(record.verdict);
    JournalTheUnit(record);
    journaled.End(record.ok ? Outcome::Done : Outcome::Failed);
    observer_.UnitEnded(record, reported);
    return {std::move(record), std::nullopt};
  }

  // The waiting rows that the ledger knows another bench has done: no unit of
  // this station would get them, and a station whose units never asked for
  // them would wait for them to the end of the day.
  void LearnRowsDoneElsewhere() {
    if (ledger_ == nullptr) {
      return;
    }
    const std::vector<std::size_t> waiting = queue_.WaitingRows();
    if (waiting.empty()) {
      return;
    }
    std::vector<std::wstring> pods;
    for (const std::size_t index : waiting) {
      pods.push_back(queue_.Row(index).PodCode());
    }
    const std::map<std::wstring, std::wstring> done = ledger_->DoneAmong(pods);
    for (const std::size_t index : waiting) {
      const auto found = done.find(PodKey(queue_.Row(index).PodCode()));
      if (found != done.end()) {
        queue_.DoneElsewhere(index, found->second);
      }
    }
  }

  // The row for the unit: at once, or once a row running on another port
  // comes back (or the ledger answers again), while the unit stays plugged
  // in. `unserved` says why none.
  UnitQueue::Claim ClaimRow(const UnitRecord& record, std::optional<Unserved>& unserved) {
    std::optional<std::wstring> ledgerLost;
    UnitQueue::Claim claim = TakeRow(record, ledgerLost);
    if (claim.outcome == UnitQueue::ClaimOutcome::NotYet) {
      const auto tellWait = [&] {
        Detail(ledgerLost ? L"Registro non raggiungibile, in attesa: " + *ledgerLost
                          : L"In attesa di una riga libera");
      };
      tellWait();
      const UnplugWait wait = presence_.WaitForUnplug(
          [&] {
            ledgerLost.reset();
            claim = TakeRow(record, ledgerLost);
            tellWait();
            return claim.outcome == UnitQueue::ClaimOutcome::NotYet;
          },
          simForRow_);
      if (wait == UnplugWait::Gone) {
        unserved = Unserved::Gone;
      } else if (wait == UnplugWait::AnotherUnit) {
        unserved = Unserved::Replaced;
      }
      if (unserved && claim.index) {
        // Taken by the last try, as the unit went.
        GiveUpClaim(claim, L"Tavio scollegato prima della programmazione");
      }
    }
    if (claim.outcome == UnitQueue::ClaimOutcome::NoneLeft) {
      unserved = Unserved::NoRowLeft;
    }
    return claim;
  }

  // The queue's row for the unit, once the ledger (when there is one) has
  // granted its POD. A row the ledger knows as another unit's or done is
  // passed over for the next one; a refusal for the unit itself (it serves
  // another POD) is the unit's. `ledgerLost` says why the ledger could not
  // be asked: the row waits again and so does the unit.
  UnitQueue::Claim TakeRow(const UnitRecord& record, std::optional<std::wstring>& ledgerLost) {
    for (;;) {
      UnitQueue::Claim claim = queue_.Take(simForRow_, progress_.port);
      if (claim.outcome != UnitQueue::ClaimOutcome::Taken || ledger_ == nullptr) {
        return claim;
      }
      const LedgerClaim answer = AskLedger(queue_.Row(*claim.index).PodCode(), record);
      if (answer.answer == LedgerAnswer::Granted) {
        return claim;
      }
      if (answer.answer == LedgerAnswer::Refused && answer.rowTakenElsewhere) {
        queue_.TakenElsewhere(*claim.index, answer.reason);
        if (claim.rule == UnitQueue::ClaimRule::NextRow) {
          continue;
        }
      } else {
        queue_.GiveBack(claim);
      }
      const std::size_t index = *claim.index;
      claim.index.reset();
      if (answer.answer == LedgerAnswer::Unreachable) {
        ledgerLost = answer.reason;
        claim.outcome = UnitQueue::ClaimOutcome::NotYet;
      } else {
        claim.outcome = UnitQueue::ClaimOutcome::Refused;
        claim.refusal = L"riga " + std::to_wstring(queue_.Row(index).row) + L": " + answer.reason;
      }
      return claim;
    }
  }

  LedgerClaim AskLedger(const std::wstring& podCode, const UnitRecord& record) {
    LedgerClaim answer = ledger_->Claim({podCode, record.simNumber, record.firmwareVersion,
                                         progress_.port, settings_.stationOperator});
    if (answer.answer == LedgerAnswer::Granted) {
      ledgerToken_ = answer.token;
    }
    return answer;
  }

  // The row of `claim` is not the unit's after all: the ledger's claim for
  // it is given up, and the row waits again.
  void GiveUpClaim(UnitQueue::Claim& claim, const std::wstring& reason) {
    if (ledgerToken_) {
      ledger_->GiveUp(*std::exchange(ledgerToken_, std::nullopt), reason);
    }
    queue_.GiveBack(claim);
    claim.index.reset();
  }

  // The unit's row is `index` from now on.
  void ShowRow(std::size_t index, UnitRecord& record) {
    const UnitsFileRow& unitRow = queue_.Row(index);
    record.row = unitRow.row;
    record.podCode = unitRow.PodCode();
    record.sent = AllFields(AsStored(unitRow.config));
    record.notes = unitRow.otherCells;
    progress_.row = unitRow.row;
    progress_.podCode = unitRow.PodCode();
  }

  // The journal's line names the unit as its report line does: a lost
  // exchange (a unit pulled mid-step) makes the session forget the unit it
  // talked to, but the station knows which unit and row it was.
  void JournalTheUnit(const UnitRecord& record) {
    session_.Journal.ForgetUnit();
    if (!record.podCode.empty()) {
      session_.NotePodCode(record.podCode);
    }
    if (!record.simNumber.empty()) {
      session_.NoteSimNumber(record.simNumber);
    }
  }

  std::optional<StepFailure> RunSteps(UnitRecord& record, std::optional<std::size_t>& row,
                                      std::optional<Unserved>& unserved, bool atMode) {
    const bool update = !settings_.firmwareFolder.empty();
    // The copy comes from the step that keeps it; no other step keeps one.
    const auto noMoreCopies = [this] { session_.Journal.settings.backupFolder.clear(); };
    if (atMode) {
      if (!update) {
        return StepFailure{StationStep::Identify,
                           L"Tavio in modalità AT (script fermo): serve l'aggiornamento firmware"};
      }
      // Its script may be half written: the update first, with no copy.
      noMoreCopies();
      if (auto failure = UpdateFirmware()) {
        return failure;
      }
      session_.Journal.settings.backupFolder = settings_.backupFolder;
    }

    if (auto failure = Identify(record)) {
      return failure;
    }

    if (stop_) {
      return StepFailure{StationStep::ChooseRow, std::wstring(kStoppedBeforeStep)};
    }
    Step(StationStep::ChooseRow);
    UnitQueue::Claim claim = ClaimRow(record, unserved);
    if (unserved) {
      return std::nullopt;
    }
    if (!claim.index) {
      return StepFailure{StationStep::ChooseRow, claim.outcome == UnitQueue::ClaimOutcome::NotYet
                                                     ? std::wstring(kStoppedBeforeStep)
                                                     : claim.refusal};
    }
    row = claim.index;
    ShowRow(*row, record);

    DeviceBackup backup;
    if (auto failure = RunStep(
            StationStep::Backup,
            [&] {
              BusyBox busy(session_.Exchange(), BusyOwner::MainWindow, kBusyCommunicating);
              backup = KeepDeviceBackup(session_, busy);
              return backup.goOn && !backup.copy.empty() ? Outcome::Done : Outcome::Failed;
            },
            L"copia non salvata")) {
      return failure;
    }
    noMoreCopies();
    record.backupFile = backup.copy;
    // The POD is read from the copy even when the rest of it is no configuration.
    if (const std::optional<std::size_t> heldRow = queue_.RowOfPod(backup.podCode);
        heldRow && *heldRow != *row) {
      // A unit that holds the POD code of a waiting row (one that failed
      // after its send, say) takes that row again rather than the next one.
      if (queue_.TakeHeldRow(claim, *heldRow)) {
        row = claim.index;
        ShowRow(*row, record);
        observer_.SlotChanged(progress_);
        if (auto failure = ClaimHeldRow(record)) {
          return failure;
        }
      } else {
        return StepFailure{StationStep::Backup, L"il Tavio ha già il codice POD " + backup.podCode +
                                                    L" della riga " +
                                                    std::to_wstring(queue_.Row(*heldRow).row) +
                                                    L": non viene sovrascritto"};
      }
    }

    if (update && !atMode &&
        record.firmwareVersion != TrimUnicodeSpace(settings_.firmwareVersion)) {
      if (auto failure = UpdateFirmware()) {
        return failure;
      }
      // The version read again is the update's own check.
      if (auto failure = Identify(record, StationStep::Firmware)) {
        return failure;
      }
    }
    if (update && record.firmwareVersion != TrimUnicodeSpace(settings_.firmwareVersion)) {
      return StepFailure{StationStep::Firmware, L"versione " + record.firmwareVersion +
                                                    L" dopo l'aggiornamento, attesa " +
                                                    settings_.firmwareVersion};
    }

    const UnitsFileRow& unitRow = queue_.Row(*row);
    const ConfigData stored = AsStored(unitRow.config);
    const auto send = [&] {
      const SendConfigResult sent = OnSendConfig(session_, unitRow.config, *text_,
                                                 {.identifyModule = settings_.identifyModule});
      if (sent.module) {
        record.imei = Utf8ToWide(sent.module->imei.value_or(""));
        record.imsi = Utf8ToWide(sent.module->imsi.value_or(""));
      }
      return sent.outcome;
    };
    if (auto failure = RunStep(StationStep::Send, send, L"invio non riuscito", kSendConfigFailed)) {
      return failure;
    }

    // The send gave the unit another POD code, which the session takes for
    // another unit and so forgets its SIM; the station knows better while no
    // exchange has been lost since the unit was identified.
    if (!simForRow_.empty() && session_.Exchange().LostExchanges() == lostAtIdentify_) {
      session_.NoteSimNumber(simForRow_);
    }

    ConfigData readBack;
    if (auto failure = RunStep(
            StationStep::ReadBack, [&] { return OnReadConfig(session_, readBack, *text_); },
            L"lettura non riuscita")) {
      record.readBack = L"Non letta";
      return failure;
    }
    const std::vector<FieldDifference> differing = Differences(stored, readBack);
    if (!differing.empty()) {
      record.readBack = L"Diversa: " + FieldList(differing, Utf8ToWide);
      return StepFailure{StationStep::ReadBack,
                         L"il Tavio conserva valori diversi da quelli inviati (" +
                             FieldList(differing, FieldLabel) + L")"};
    }
    record.readBack = L"OK";
    // Changed only now that the unit is seen to hold what was sent.
    if (backup.device) {
      record.changed = Differences(*backup.device, stored);
    }

    if (settings_.signalTime.count() > 0) {
      const std::optional<StepFailure> failure = RunStep(
          StationStep::Signal, [&] { return OnTestMode(session_); },
          L"modalità di test non riuscita");
      record.signal = FiguresOf(frontEnd_.TakeReadings());
      if (failure) {
        return failure;
      }
      if (frontEnd_.MeasurementCut()) {
        return StepFailure{StationStep::Signal, L"fermato dall'operatore durante la misura"};
      }
      const std::wstring fault = SignalFault(*record.signal, settings_.minSignal);
      if (!fault.empty()) {
        return StepFailure{StationStep::Signal, fault};
      }
    }
    if (settings_.smsModem != nullptr) {
      return SmsCheck(record, stored);
    }
    return std::nullopt;
  }

  // The unit's status command by SMS to its SIM and its answer, $IN and
  // $OUT as test mode last read them (any, when the signal was not measured).
  std::optional<StepFailure> SmsCheck(UnitRecord& record, const ConfigData& stored) {
    if (stop_) {
      return StepFailure{StationStep::SmsCheck, std::wstring(kStoppedBeforeStep)};
    }
    Step(StationStep::SmsCheck);
    SmsStatusRequest request{.simNumber = record.simNumber,
                             .podCode = stored.PodCode,
                             .statusCommand = stored.StatusCommand,
                             .statusReply = stored.StatusReply,
                             .caseSensitive = stored.CaseSensitive != L"0",
                             .input = std::nullopt,
                             .output = std::nullopt,
                             .timeout = settings_.smsTimeout};
    if (record.signal) {
      request.input = StateDigit(record.signal->input);
      request.output = StateDigit(record.signal->output);
    }
    SmsStepDetail detail(*this);
    const SmsCheckOutcome outcome =
        RunSmsStatusCheck(*settings_.smsModem, request, &detail, &stop_);
    record.smsTest = outcome.text;
    record.smsSeconds = outcome.seconds;
    if (outcome.verdict != SmsCheckVerdict::Ok) {
      return StepFailure{StationStep::SmsCheck, outcome.text};
    }
    return std::nullopt;
  }

  // The step's progress on the port's line: the wait with its countdown.
  class SmsStepDetail final : public SmsCheckObserver {
   public:
    explicit SmsStepDetail(Impl& slot) : slot_(slot) {}
    void Sent(std::wstring_view, std::wstring_view, int) override {
      slot_.Detail(L"Comando stato inviato");
    }
    void Waiting(std::chrono::seconds left) override {
      slot_.Detail(L"In attesa della risposta: " + std::to_wstring(left.count()) + L" s");
    }

   private:
    Impl& slot_;
  };

  // The unit took the row whose POD it holds instead of the one it was
  // given: the ledger's claim moves with it, or the unit fails with the
  // ledger's reason.
  std::optional<StepFailure> ClaimHeldRow(const UnitRecord& record) {
    if (ledger_ == nullptr) {
      return std::nullopt;
    }
    if (ledgerToken_) {
      ledger_->GiveUp(*std::exchange(ledgerToken_, std::nullopt),
                      L"il Tavio ha il codice POD della riga " + std::to_wstring(record.row));
    }
    const LedgerClaim answer = AskLedger(record.podCode, record);
    if (answer.answer == LedgerAnswer::Granted) {
      return std::nullopt;
    }
    return StepFailure{StationStep::Backup, answer.answer == LedgerAnswer::Unreachable
                                                ? L"registro non raggiungibile: " + answer.reason
                                                : answer.reason};
  }

  // Reads the unit's version and SIM as the step `step`.
  std::optional<StepFailure> Identify(UnitRecord& record,
                                      StationStep step = StationStep::Identify) {
    if (auto failure = RunStep(
            step, [&] { return OnDeviceInfo(session_); }, L"lettura non riuscita")) {
      return failure;
    }
    record.firmwareVersion = FirmwareVersionOf(session_.FirmwareVersionText);
    const SimNumberParse sim = ParseSimNumber(session_.SimNumberText);
    record.simNumber = sim.simNumber;
    // "Nessuna SIM" and "N/A" tie the unit to no row.
    simForRow_ = sim.numberField ? sim.simNumber : std::wstring();
    unitLink_.KnowSimNumber(simForRow_);
    lostAtIdentify_ = session_.Exchange().LostExchanges();
    return std::nullopt;
  }

  std::optional<StepFailure> UpdateFirmware() {
    return RunStep(
        StationStep::Firmware, [&] { return OnFirmwareUpdate(session_); },
        L"aggiornamento non riuscito");
  }

  // Declared first: the report outlives whatever may still write to it.
  std::unique_ptr<StationReportWriter> ownReport_;
  StationReportWriter* report_;
  StationLedger* ledger_;  // null: rows are given by the queue alone
  // The ledger's claim for the unit being served.
  std::optional<std::int64_t> ledgerToken_;
  ServedUnitLink unitLink_;
  UnattendedFrontEnd frontEnd_;
  DeviceSession session_;
  // The presence probe's own: its waits are no exchange of the unit served.
  DeviceExchange probeExchange_;
  PresenceProbe presence_;
  UnitQueue& queue_;
  const StationSettings& settings_;
  StationObserver& observer_;
  const std::atomic<bool>& stop_;
  std::vector<UnitRecord>& units_;
  std::unique_ptr<ConfigText> text_;
  SlotProgress progress_;
  std::wstring simForRow_;
  std::uint64_t lostAtIdentify_ = 0;
};

StationSlot::StationSlot(Link& link, Clock& clock, std::wstring port, UnitQueue& queue,
                         const StationSettings& settings, StationObserver& observer,
                         const std::atomic<bool>& stopRequested, StationReportWriter* report,
                         StationLedger* ledger)
    : impl_(std::make_unique<Impl>(link, clock, std::move(port), queue, settings, observer,
                                   stopRequested, units_, report, ledger)) {}

StationSlot::~StationSlot() = default;

void StationSlot::Run() {
  impl_->Run();
}

}  // namespace tavio
