#include "cli/CliFrontEnd.h"

#include <iostream>

#include "cli/DeviceCommands.h"
#include "base/CodePage.h"

namespace tavio::cli {

int CliFrontEnd::ShowMessageBox(std::wstring_view text, std::wstring_view /*caption*/,
                                unsigned flags) {
  switch (flags & kMbButtonMask) {
    case kMbYesNo:
      // A question whose safe answer is No (going on without a backup) is
      // not answered by --yes: the command stops and says why.
      if ((flags & kMbDefButton2) != 0) {
        // questionDeclined_ stays false here, so QuestionDeclined reports only questions that
        // --yes would have answered.
        PrintText(std::cerr, text);
        return kIdNo;
      }
      if (assumeYes_) {
        return kIdYes;
      }
      PrintText(std::cerr, text);
      questionDeclined_ = true;
      return kIdNo;
    case kMbRetryCancel:
      PrintText(std::cerr, text);
      return kIdCancel;
    default:
      // Copied, since the view's text need not last until PrintMessages.
      messages_.emplace_back(text);
      return kIdOk;
  }
}

bool CliFrontEnd::ReviewChanges(std::span<const FieldDifference> differences,
                                std::wstring_view /*backupName*/) {
  if (differences.empty()) {
    std::cerr << "tavio-cli send-config: no field changes\n";
  }
  for (const FieldDifference& difference : differences) {
    std::cerr << "tavio-cli send-config: changes " << difference.key << ": device \""
              << WideToUtf8(difference.left) << "\", new \"" << WideToUtf8(difference.right)
              << "\"\n";
  }
  // The list is information only: sending goes on even when no field differs.
  return true;
}

void CliFrontEnd::PrintMessages(bool succeeded) {
  for (const std::wstring& message : messages_) {
    PrintText(succeeded ? std::cout : std::cerr, message);
  }
  // Emptied so that a second call does not print the same messages again.
  messages_.clear();
}

void CliFrontEnd::ShowBusyBox(BusyOwner /*owner*/, std::wstring_view text) {
  SetBusyText(text);
}

void CliFrontEnd::SetBusyText(std::wstring_view text) {
  if (verbose_) {
    PrintText(std::cerr, text);
  }
}

void CliFrontEnd::ShowConfigDialog(ConfigData& data) {
  if (onConfigDialog) {
    onConfigDialog(data);
  }
}

void CliFrontEnd::ShowLogDialog(const TextBuffer& logBuffer) {
  if (onLogDialog) {
    onLogDialog(logBuffer);
  }
}

void CliFrontEnd::ShowInfoDialog(const std::wstring& firmwareVersionText,
                                 std::wstring& simNumberText) {
  if (onInfoDialog) {
    onInfoDialog(firmwareVersionText, simNumberText);
  }
}

void CliFrontEnd::ShowTestModeDialog(TestMode& testMode) {
  if (onTestModeDialog) {
    onTestModeDialog(testMode);
  }
}

void CliFrontEnd::ShowFirmwareDialog(FirmwareUpdate& update) {
  if (onFirmwareDialog) {
    onFirmwareDialog(update);
  }
}

void CliFrontEnd::TransferProgress(std::size_t done, std::size_t total, bool finished) {
  if (finished) {
    // The counts are ignored once the transfer has finished.
    progress_.Finish();
  } else {
    progress_.Update(done, total);
  }
}

}  // namespace tavio::cli
