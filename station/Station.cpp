#include "station/Station.h"

#include <mutex>
#include <thread>
#include <utility>

#include "link/Clock.h"
#include "station/StationSlot.h"

namespace tavio {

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

Station::Station(UnitQueue& queue, StationSettings settings, StationObserver& observer,
                 StationLedger* ledger)
    : queue_(queue),
      settings_(std::move(settings)),
      ledger_(ledger),
      report_(settings_.reportFile.empty()
                  ? nullptr
                  : std::make_unique<StationReportWriter>(settings_.reportFile)),
      collector_(std::make_unique<Collector>(observer)) {}

Station::~Station() {
  RequestStop();
  Wait();
}

void Station::AddSlot(std::unique_ptr<Link> link, std::wstring port) {
  auto slot = std::make_unique<Slot>();
  slot->link = std::move(link);
  slot->slot = std::make_unique<StationSlot>(*slot->link, slot->clock, std::move(port), queue_,
                                             settings_, *collector_, stop_, report_.get(), ledger_);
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

}  // namespace tavio
