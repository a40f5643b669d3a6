#pragma once

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ProgressLine.h"
#include "operations/FrontEnd.h"

namespace tavio::cli {

// The front end of tavio-cli's device commands. Questions are answered by
// --yes, or printed and declined; Retry/Cancel boxes print their text and
// answer Cancel. The other messages wait for the operation's outcome: they
// go to standard output after a success and to standard error otherwise.
// Busy texts go to standard error with --verbose only, so standard output
// carries results alone. Each command sets the result views it expects.
class CliFrontEnd final : public FrontEnd {
 public:
  // Long transfers show a progress line on standard error when it is a terminal.
  CliFrontEnd(bool assumeYes, bool verbose)
      : assumeYes_(assumeYes), verbose_(verbose), progress_(std::cerr, StandardErrorIsTerminal()) {}

  std::function<void(ConfigData&)> onConfigDialog;
  std::function<void(const TextBuffer&)> onLogDialog;
  std::function<void(const std::wstring&, std::wstring&)> onInfoDialog;
  std::function<void(TestMode&)> onTestModeDialog;
  std::function<void(FirmwareUpdate&)> onFirmwareDialog;

  // Prints the messages the operation left: on stdout when it succeeded.
  void PrintMessages(bool succeeded);
  bool QuestionDeclined() const { return questionDeclined_; }

  int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) override;
  void ShowBusyBox(BusyOwner owner, std::wstring_view text) override;
  void SetBusyText(std::wstring_view text) override;
  void DestroyBusyBox() override {}
  void PumpMessages() override {}
  void ShowConfigDialog(ConfigData& data) override;
  void ShowLogDialog(const TextBuffer& logBuffer) override;
  void ShowInfoDialog(const std::wstring& firmwareVersionText,
                      std::wstring& simNumberText) override;
  void ShowTestModeDialog(TestMode& testMode) override;
  void ShowFirmwareDialog(FirmwareUpdate& update) override;
  // Prints the changes on stderr and sends: scripts review before they run.
  bool ReviewChanges(std::span<const FieldDifference> differences,
                     std::wstring_view backupName) override;
  void TransferProgress(std::size_t done, std::size_t total, bool finished) override;

 private:
  bool assumeYes_;
  bool verbose_;
  bool questionDeclined_ = false;
  std::vector<std::wstring> messages_;
  ProgressLine progress_;
};

}  // namespace tavio::cli
