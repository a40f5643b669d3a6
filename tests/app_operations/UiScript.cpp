/*
 * Advances a list of steps from single-shot timers, so that it moves on inside whichever event
 * loop is running. Start resets the position and the failure text, and Poll then retries the
 * current step's condition every 10 ms. Success moves the position on; a step past its limit
 * stores the failure text and passes control to Escape, which rejects visible dialogs until none
 * is left or its attempts run out.
 */
#include "tests/app_operations/UiScript.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/Stato.h"

namespace tavio::test {
namespace {

constexpr int kPollMs = 10;
constexpr int kEscapeAttempts = 300;

}  // namespace

UiScript::UiScript() : context_(std::make_unique<QObject>()) {}

UiScript::~UiScript() = default;

UiScript& UiScript::Then(std::string what, Condition ready, Action act,
                         std::chrono::milliseconds limit) {
  steps_.push_back(Step{std::move(what), std::move(ready), std::move(act), limit});
  return *this;
}

UiScript& UiScript::Do(std::string what, Action act) {
  return Then(
      std::move(what), [] { return true; }, std::move(act));
}

void UiScript::Start() {
  next_ = 0;
  failure_.clear();
  ScheduleNext();
}

bool UiScript::Finished() const {
  return failure_.empty() && next_ == steps_.size();
}

void UiScript::RunUntilDone() {
  while (failure_.empty() && next_ < steps_.size()) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
}

void UiScript::ScheduleNext() {
  // The limit counts from here, so it includes the time the previous step's action takes.
  stepStart_ = std::chrono::steady_clock::now();
  if (next_ < steps_.size()) {
    QTimer::singleShot(kPollMs, context_.get(), [this] { Poll(); });
  }
}

void UiScript::Poll() {
  Step& step = steps_[next_];
  if (step.ready()) {
    // A copy, because an action that calls Then may reallocate steps_ and leave the reference
    // dangling.
    Action act = step.act;
    ++next_;
    ScheduleNext();
    if (act) {
      act();
    }
    return;
  }
  // Tested after the condition, so a step that is ready late still runs.
  if (std::chrono::steady_clock::now() - stepStart_ > step.limit) {
    failure_ = "step " + std::to_string(next_ + 1) + " never came: " + step.what;
    Escape(kEscapeAttempts);
    return;
  }
  QTimer::singleShot(kPollMs, context_.get(), [this] { Poll(); });
}

void UiScript::Escape(int attemptsLeft) {
  bool anyOpen = false;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = dynamic_cast<QDialog*>(widget);
    if (dialog == nullptr || !dialog->isVisible()) {
      continue;
    }
    anyOpen = true;
    if (auto* stato = dynamic_cast<CStato*>(dialog)) {
      stato->OnStopReading();
    }
    dialog->done(QDialog::Rejected);
  }
  if (anyOpen && attemptsLeft > 0) {
    QTimer::singleShot(100, context_.get(), [this, attemptsLeft] { Escape(attemptsLeft - 1); });
  }
}

}  // namespace tavio::test
