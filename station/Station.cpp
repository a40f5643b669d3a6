#include "station/Station.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "base/CodePage.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFields.h"
#include "config/ConfigText.h"
#include "base/UnicodeSpace.h"
#include "operations/DeviceInfo.h"
#include "operations/FirmwareUpdate.h"
#include "operations/JournaledOperation.h"
#include "station/StationReport.h"
#include "operations/ReadConfig.h"
#include "operations/SafetyNet.h"
#include "operations/SendConfig.h"
#include "operations/TestMode.h"

namespace tavio {
namespace {

// The probe while waiting: a unit that answers at all answers "vivo" within
// a second; a longer time-out would only slow the wait.
constexpr std::int32_t kProbeTimeout = 1;

// A unit has gone when this many "vivo" in a row got no answer.
constexpr int kSilentProbesForUnplug = 2;

// The questions the station answers Yes: it was asked for the update, and a
// unit in AT mode cannot be read for a copy before it.
const std::set<std::wstring, std::less<>> kQuestionsAnsweredYes = {
    L"Vuoi davvero eseguire l'aggiornamento firmware?",
    std::wstring(kBackupInAtMode),
};

std::wstring OneLine(std::wstring_view text) {
  std::wstring line;
  for (const wchar_t c : text) {
    if (c == L'\r' || c == L'\n') {
      if (!line.empty() && line.back() != L' ') {
        line += L' ';
      }
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == L' ') {
    line.pop_back();
  }
  return line;
}

// Collects the passes of the signal measurement.
class ReadingCollector final : public TestModeView {
 public:
  void Refresh(const TestModeFields&) override {}
  void ShowState(TestModeState) override {}
  void Close() override {}
  void AddReading(const StatusReading& reading) override { readings.push_back(reading); }
  std::vector<StatusReading> readings;
};

// Shows the firmware update's log, line by line, as the slot's detail.
class FirmwareLogView final : public FirmwareView {
 public:
  explicit FirmwareLogView(std::function<void(std::wstring_view)> detail)
      : detail_(std::move(detail)) {}
  void RefreshLog(const std::wstring& log) override {
    std::wstring_view text = log;
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
      text.remove_suffix(1);
    }
    const std::size_t lineStart = text.find_last_of(L"\r\n");
    detail_(lineStart == std::wstring_view::npos ? text : text.substr(lineStart + 1));
  }
  void EnableButtons(bool, bool) override {}
  void EndDialog() override {}

 private:
  std::function<void(std::wstring_view)> detail_;
};

// The station's front end: no operator at the unit. Questions are answered
// No (the operation then stops, nothing more sent) except those the station
// itself asked for; Retry/Cancel is Cancel. The last message shown is what a
// failed step reports. The result views run the station's part: the test
// mode measures for the signal time (or until the station is asked to stop:
// test mode's own stop ends it safely at any time), the firmware dialog
// uploads at once.
class StationFrontEnd final : public FrontEnd {
 public:
  StationFrontEnd(std::function<void(std::wstring_view)> detail,
                  const std::atomic<bool>& stopRequested)
      : detail_(std::move(detail)), stop_(stopRequested) {}

  void SetSignalTime(std::chrono::seconds time) { signalTime_ = time; }
  void ForgetMessage() { lastMessage_.clear(); }
  const std::wstring& LastMessage() const { return lastMessage_; }
  std::vector<StatusReading> TakeReadings() { return std::move(readings_); }
  // True when the last measurement was stopped before its time.
  bool MeasurementCut() const { return measurementCut_; }

  int ShowMessageBox(std::wstring_view text, std::wstring_view, unsigned flags) override {
    lastMessage_ = OneLine(text);
    switch (flags & kMbButtonMask) {
      case kMbYesNo:
        return kQuestionsAnsweredYes.contains(text) ? kIdYes : kIdNo;
      case kMbRetryCancel:
        return kIdCancel;
      default:
        return kIdOk;
    }
  }
  void ShowBusyBox(BusyOwner, std::wstring_view text) override { detail_(OneLine(text)); }
  void SetBusyText(std::wstring_view text) override { detail_(OneLine(text)); }
  void DestroyBusyBox() override {}
  void PumpMessages() override {
    if (measuring_ == nullptr) {
      return;
    }
    // The time ends the measurement once a pass has completed: a time
    // shorter than one pass still gives a reading. The operator's stop ends
    // it at once.
    if (!collector_->readings.empty() && std::chrono::steady_clock::now() >= measureEnd_) {
      measuring_->OnStopReading();
    } else if (stop_) {
      measurementCut_ = true;
      measuring_->OnStopReading();
    }
  }
  void ShowConfigDialog(ConfigData&) override {}
  void ShowLogDialog(const TextBuffer&) override {}
  void ShowInfoDialog(const std::wstring&, std::wstring&) override {}
  void ShowTestModeDialog(TestMode& testMode) override {
    ReadingCollector collector;
    testMode.AttachView(collector);
    testMode.OnInitDialog();
    collector_ = &collector;
    measuring_ = &testMode;
    measurementCut_ = false;
    measureEnd_ = std::chrono::steady_clock::now() + signalTime_;
    detail_(L"Lettura segnale per " + std::to_wstring(signalTime_.count()) + L" s");
    testMode.OnStartReading();
    measuring_ = nullptr;
    collector_ = nullptr;
    readings_ = std::move(collector.readings);
  }
  void ShowFirmwareDialog(FirmwareUpdate& update) override {
    FirmwareLogView view(detail_);
    update.AttachView(view);
    update.OnInitDialog();
    update.OnUpdateFirmware();
    if (update.State() == FirmwareState::RestartFailed) {
      update.OnCancel();  // the close's second try at starting the script
    }
  }

 private:
  std::function<void(std::wstring_view)> detail_;
  const std::atomic<bool>& stop_;
  std::wstring lastMessage_;
  std::chrono::seconds signalTime_{0};
  TestMode* measuring_ = nullptr;
  ReadingCollector* collector_ = nullptr;
  bool measurementCut_ = false;
  std::chrono::steady_clock::time_point measureEnd_;
  std::vector<StatusReading> readings_;
};

enum class Presence { Absent, ScriptMode, AtMode };

std::wstring FieldNames(std::span<const FieldDifference> differences) {
  std::wstring names;
  for (const FieldDifference& difference : differences) {
    names += (names.empty() ? L"" : L", ") + Utf8ToWide(difference.key);
  }
  return names;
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

// Why a step failed: the last message the operation showed, or `otherwise`.
struct StepFailure {
  StationStep step;
  std::wstring message;
};

}  // namespace

std::wstring_view StationStepName(StationStep step) {
  switch (step) {
    case StationStep::WaitDevice:
      return L"Attesa Tavio";
    case StationStep::Identify:
      return L"Identificazione";
    case StationStep::ChooseRow:
      return L"Scelta riga";
    case StationStep::Backup:
      return L"Copia di sicurezza";
    case StationStep::Firmware:
      return L"Aggiornamento firmware";
    case StationStep::Send:
      return L"Invio configurazione";
    case StationStep::ReadBack:
      return L"Rilettura";
    case StationStep::Signal:
      return L"Misura segnale";
    case StationStep::Record:
      return L"Registrazione";
    case StationStep::WaitUnplug:
      return L"Attesa scollegamento";
    case StationStep::Stopped:
      break;
  }
  return L"Fermo";
}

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
       const std::atomic<bool>& stopRequested, std::vector<UnitRecord>& units)
      : frontEnd_([this](std::wstring_view text) { Detail(text); }, stopRequested),
        session_(link, frontEnd_, clock, L"Tavio", settings.firmwareFolder),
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
    while (!stop_ && !queue_.AllDone()) {
      Step(StationStep::WaitDevice);
      const Presence presence = WaitForUnit();
      if (presence == Presence::Absent) {
        break;  // stopped, or nothing left to do
      }
      units_.push_back(ProvisionUnit(presence == Presence::AtMode));
      if (stop_ || settings_.once) {
        break;
      }
      Step(StationStep::WaitUnplug);
      WaitForUnplug();
    }
    Step(StationStep::Stopped);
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

  Presence Probe() {
    DeviceExchange& exchange = session_.Exchange();
    const int result = exchange.SendCommand("vivo\r", kProbeTimeout, kReplyOk, Clear::Yes);
    if (result == kLinkDone && exchange.ReplyContains(kReplyOk)) {
      return Presence::ScriptMode;
    }
    // The modem's own "ERROR": the script does not run.
    if (result == kLinkBadReply && exchange.ReplyContains("ERROR")) {
      return Presence::AtMode;
    }
    return Presence::Absent;
  }

  // One probe per interval, counted from the probe's start.
  void PauseUntil(std::chrono::steady_clock::time_point probeStart) {
    const auto next = probeStart + settings_.probeInterval;
    const auto now = std::chrono::steady_clock::now();
    if (next > now) {
      session_.Exchange().DelayMs(static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
    }
  }

  Presence WaitForUnit() {
    while (!stop_ && !queue_.AllDone()) {
      const auto start = std::chrono::steady_clock::now();
      const Presence presence = Probe();
      if (presence != Presence::Absent) {
        return presence;
      }
      PauseUntil(start);
    }
    return Presence::Absent;
  }

  // Until the unit goes, or no row is left for a next one (the last unit may
  // stay plugged in: the run is over all the same).
  void WaitForUnplug() {
    int silent = 0;
    while (!stop_ && !queue_.AllDone() && silent < kSilentProbesForUnplug) {
      const auto start = std::chrono::steady_clock::now();
      silent = Probe() == Presence::Absent ? silent + 1 : 0;
      if (silent < kSilentProbesForUnplug) {
        PauseUntil(start);
      }
    }
  }

  // Runs `operation` as the step `step`; on failure, why.
  std::optional<StepFailure> RunStep(StationStep step, const std::function<Outcome()>& operation,
                                     std::wstring_view otherwise) {
    if (stop_) {
      return StepFailure{step, L"fermato dall'operatore prima di questo passo"};
    }
    Step(step);
    frontEnd_.ForgetMessage();
    if (operation() == Outcome::Done) {
      return std::nullopt;
    }
    return StepFailure{
        step, frontEnd_.LastMessage().empty() ? std::wstring(otherwise) : frontEnd_.LastMessage()};
  }

  UnitRecord ProvisionUnit(bool atMode) {
    DeviceExchange& exchange = session_.Exchange();
    UnitRecord record;
    record.port = progress_.port;
    record.started = exchange.Now();
    record.stationOperator = settings_.stationOperator;
    JournaledOperation journaled(session_,
                                 {progress_.port, settings_.backupFolder, settings_.journalFile},
                                 kJournalProvision);
    std::optional<std::size_t> row;
    const std::optional<StepFailure> failure = RunSteps(record, row, atMode);
    record.ok = !failure;
    record.verdict =
        failure ? std::wstring(StationStepName(failure->step)) + L": " + failure->message : L"OK";
    record.ended = exchange.Now();
    if (row) {
      queue_.Finish(*row, record.ok, record.verdict, record.simNumber);
    }
    Step(StationStep::Record);
    const bool reported =
        settings_.reportFile.empty() || AppendStationReport(settings_.reportFile, record);
    exchange.NoteOutcome(record.verdict);
    journaled.End(record.ok ? Outcome::Done : Outcome::Failed);
    observer_.UnitEnded(record, reported);
    return record;
  }

  std::optional<StepFailure> RunSteps(UnitRecord& record, std::optional<std::size_t>& row,
                                      bool atMode) {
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
      return StepFailure{StationStep::ChooseRow, L"fermato dall'operatore prima di questo passo"};
    }
    Step(StationStep::ChooseRow);
    const UnitQueue::Claim claim = queue_.Take(simForRow_, progress_.port);
    if (!claim.index) {
      return StepFailure{StationStep::ChooseRow, claim.refusal};
    }
    row = claim.index;
    const UnitsFileRow& unitRow = queue_.Row(*row);
    record.row = unitRow.row;
    record.podCode = unitRow.PodCode();
    progress_.row = unitRow.row;
    progress_.podCode = unitRow.PodCode();
    const ConfigData stored = AsStored(unitRow.config);
    record.sent = AllFields(stored);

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
    if (backup.device) {
      const std::wstring& held = backup.device->PodCode;
      const std::optional<std::size_t> heldRow = queue_.RowOfPod(held);
      if (heldRow && *heldRow != *row) {
        return StepFailure{StationStep::Backup, L"il Tavio ha già il codice POD " + held +
                                                    L" della riga " +
                                                    std::to_wstring(queue_.Row(*heldRow).row) +
                                                    L": non viene sovrascritto"};
      }
      record.changed = Differences(*backup.device, stored);
    }

    if (update && !atMode &&
        record.firmwareVersion != TrimUnicodeSpace(settings_.firmwareVersion)) {
      if (auto failure = UpdateFirmware()) {
        return failure;
      }
      if (auto failure = Identify(record)) {
        return failure;
      }
    }
    if (update && record.firmwareVersion != TrimUnicodeSpace(settings_.firmwareVersion)) {
      return StepFailure{StationStep::Firmware, L"versione " + record.firmwareVersion +
                                                    L" dopo l'aggiornamento, attesa " +
                                                    settings_.firmwareVersion};
    }

    if (auto failure = RunStep(
            StationStep::Send, [&] { return OnSendConfig(session_, unitRow.config, *text_); },
            L"invio non riuscito")) {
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
      record.readBack = L"Diversa: " + FieldNames(differing);
      return StepFailure{
          StationStep::ReadBack,
          L"il Tavio conserva valori diversi da quelli inviati (" + FieldNames(differing) + L")"};
    }
    record.readBack = L"OK";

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
    return std::nullopt;
  }

  std::optional<StepFailure> Identify(UnitRecord& record) {
    if (auto failure = RunStep(
            StationStep::Identify, [&] { return OnDeviceInfo(session_); },
            L"lettura non riuscita")) {
      return failure;
    }
    record.firmwareVersion = FirmwareVersionOf(session_.FirmwareVersionText);
    const SimNumberParse sim = ParseSimNumber(session_.SimNumberText);
    record.simNumber = sim.simNumber;
    // "Nessuna SIM" and "N/A" tie the unit to no row.
    simForRow_ = sim.numberField ? sim.simNumber : std::wstring();
    lostAtIdentify_ = session_.Exchange().LostExchanges();
    return std::nullopt;
  }

  std::optional<StepFailure> UpdateFirmware() {
    return RunStep(
        StationStep::Firmware, [&] { return OnFirmwareUpdate(session_); },
        L"aggiornamento non riuscito");
  }

  StationFrontEnd frontEnd_;
  DeviceSession session_;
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
                         const std::atomic<bool>& stopRequested)
    : impl_(std::make_unique<Impl>(link, clock, std::move(port), queue, settings, observer,
                                   stopRequested, units_)) {}

StationSlot::~StationSlot() = default;

void StationSlot::Run() {
  impl_->Run();
}

// Keeps every unit that ends, then tells the front end's observer.
class Station::Collector final : public StationObserver {
 public:
  explicit Collector(StationObserver& observer) : observer_(observer) {}
  void SlotChanged(const SlotProgress& progress) override { observer_.SlotChanged(progress); }
  void UnitEnded(const UnitRecord& record, bool reportWritten) override {
    {
      std::lock_guard lock(mutex_);
      units_.push_back(record);
    }
    observer_.UnitEnded(record, reportWritten);
  }
  std::vector<UnitRecord> Units() const {
    std::lock_guard lock(mutex_);
    return units_;
  }

 private:
  StationObserver& observer_;
  mutable std::mutex mutex_;
  std::vector<UnitRecord> units_;
};

struct Station::Slot {
  std::unique_ptr<Link> link;
  SteadyClock clock;
  std::unique_ptr<StationSlot> slot;
  std::thread thread;
  std::atomic<bool> ended{false};
};

Station::Station(UnitQueue& queue, StationSettings settings, StationObserver& observer)
    : queue_(queue),
      settings_(std::move(settings)),
      collector_(std::make_unique<Collector>(observer)) {}

Station::~Station() {
  RequestStop();
  Wait();
}

void Station::AddSlot(std::unique_ptr<Link> link, std::wstring port) {
  auto slot = std::make_unique<Slot>();
  slot->link = std::move(link);
  slot->slot = std::make_unique<StationSlot>(*slot->link, slot->clock, std::move(port), queue_,
                                             settings_, *collector_, stop_);
  slots_.push_back(std::move(slot));
}

void Station::Start() {
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (slot->thread.joinable() || slot->ended) {
      continue;
    }
    slot->thread = std::thread([&slot = *slot] {
      slot.slot->Run();
      slot.ended = true;
    });
  }
}

void Station::Wait() {
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (slot->thread.joinable()) {
      slot->thread.join();
    }
  }
}

bool Station::Finished() const {
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (slot->thread.joinable() && !slot->ended) {
      return false;
    }
  }
  return true;
}

std::vector<UnitRecord> Station::Units() const {
  return collector_->Units();
}

StationFiles LoadStationFiles(const std::filesystem::path& unitsFile,
                              const std::filesystem::path& baseFile) {
  StationFiles files;
  auto base = std::make_unique<ConfigDocument>();
  if (const auto failure = base->Open(baseFile)) {
    files.faults.push_back(L"Configurazione di base: " + OneLine(*failure));
    return files;
  }
  UnitsFileRead read = LoadUnitsFile(unitsFile, base->Data);
  for (const UnitsFileFault& fault : read.faults) {
    files.faults.push_back(UnitsFileFaultText(fault));
  }
  files.rows = std::move(read.rows);
  return files;
}

}  // namespace tavio
