#pragma once

namespace tavio {

// Every question the tool asks the operator, by identity. A front end with
// an operator shows the question's text; one without (the station) answers
// by its identity, so that rewording a text never changes an answer. Each
// question's text is the constant or function named beside it.
enum class Question {
  FirmwareUpdate,   // kFirmwareUpdateQuestion (FirmwareUpdate.h), Yes/No
  FactoryDefaults,  // kFactoryDefaultsQuestion (FactoryDefaults.h), Yes/No
  // The copy before a write and the review (SafetyNet.h), Yes/No, No the default.
  BackupReadFailed,     // kBackupReadFailed
  BackupInAtMode,       // kBackupInAtMode
  BackupWriteFailed,    // BackupWriteFailedText
  ReviewReadFailed,     // kReviewReadFailed
  NotAConfiguration,    // NotAConfigurationText, when the changes were to be shown
  LogBackupReadFailed,  // kLogBackupReadFailed
  // A test-mode query failed twice (TestMode.h), Retry/Cancel.
  InputOutputReadFailed,  // kInputOutputReadFailed
  CellReadFailed,         // kCellReadFailed
  SignalReadFailed,       // kSignalReadFailed
  // The desktop tool's own, Yes/No.
  UseMovedAdapter,  // the text PortKeeper::OfferTheMovedAdapter builds (app/)
  NoCallers,        // kNoCallersQuestion (config/ConfigChecks.h)
};

}  // namespace tavio
