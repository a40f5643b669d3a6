/*
 * Stands in for the user interface in tests, appending a line to the shared timeline for each box
 * or dialog shown. Message boxes return without waiting, taking results from a queue the test
 * fills beforehand. Dialogs record themselves first, then pass their arguments to an optional
 * callback that plays the user. A busy box must be shown before its text changes or it is
 * destroyed; breaking that order fails the test but execution continues.
 */
#include "tests/support/FakeFrontEnd.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tavio::test {
namespace {

const char* OwnerName(BusyOwner owner) {
  switch (owner) {
    case BusyOwner::MainWindow:
      return "MainWindow";
    case BusyOwner::TestModeDialog:
      return "TestModeDialog";
    case BusyOwner::PortDialog:
      return "PortDialog";
  }
  return "?";
}

}  // namespace

std::string MessageLine(unsigned flags, std::wstring_view caption, std::wstring_view text) {
  // With a 32-bit unsigned the longest text is 0xFFFFFFFF, 11 bytes with its terminator.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", flags);
  return std::string("message ") + hex + " [" + Escaped(caption) + "] " + Escaped(text);
}

int FakeFrontEnd::ShowMessageBox(std::wstring_view text, std::wstring_view caption,
                                 unsigned flags) {
  timeline_.push_back(MessageLine(flags, caption, text));
  // With answers {7}, the first box returns 7 and later ones kIdOk.
  if (answers.empty()) {
    return kIdOk;
  }
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

int FakeFrontEnd::Ask(tavio::Question question, std::wstring_view text, std::wstring_view caption,
                      unsigned flags) {
  questions.push_back(question);
  // Shares the answer queue with plain message boxes, so queued answers must follow the order of
  // both kinds together.
  return ShowMessageBox(text, caption, flags);
}

void FakeFrontEnd::ShowBusyBox(BusyOwner owner, std::wstring_view text) {
  EXPECT_FALSE(busyShown_) << "busy box shown twice";
  busyShown_ = true;
  timeline_.push_back(std::string("busy ") + OwnerName(owner) + ": " + Escaped(text));
}

void FakeFrontEnd::SetBusyText(std::wstring_view text) {
  EXPECT_TRUE(busyShown_) << "busy text without a busy box";
  timeline_.push_back("busy text: " + Escaped(text));
}

void FakeFrontEnd::DestroyBusyBox() {
  EXPECT_TRUE(busyShown_) << "busy box destroyed twice";
  // Lets a later ShowBusyBox pass its check.
  busyShown_ = false;
  timeline_.push_back("busy destroyed");
}

void FakeFrontEnd::PumpMessages() {
  if (recordPumps) {
    timeline_.push_back("pump");
  }
  // The callback runs even when pumps are not recorded; calling an empty std::function would
  // throw.
  if (onPump) {
    onPump();
  }
}

void FakeFrontEnd::ShowConfigDialog(ConfigData& data) {
  timeline_.push_back("config dialog");
  if (onConfigDialog) {
    onConfigDialog(data);
  }
}

void FakeFrontEnd::ShowLogDialog(const TextBuffer& logBuffer) {
  timeline_.push_back("log dialog");
  if (onLogDialog) {
    onLogDialog(logBuffer);
  }
}

void FakeFrontEnd::ShowInfoDialog(const std::wstring& firmwareVersionText,
                                  std::wstring& simNumberText) {
  timeline_.push_back("info dialog");
  if (onInfoDialog) {
    // The callback can change simNumberText, which the caller sees on return.
    onInfoDialog(firmwareVersionText, simNumberText);
  }
}

void FakeFrontEnd::ShowTestModeDialog(TestMode& testMode) {
  timeline_.push_back("test-mode dialog");
  if (onTestModeDialog) {
    onTestModeDialog(testMode);
  }
}

void FakeFrontEnd::ShowFirmwareDialog(FirmwareUpdate& update) {
  timeline_.push_back("firmware dialog");
  if (onFirmwareDialog) {
    onFirmwareDialog(update);
  }
}

}  // namespace tavio::test
