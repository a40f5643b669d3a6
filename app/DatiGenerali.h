#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <string_view>

#include "config/ConfigChecks.h"
#include "config/ConfigData.h"
#include "operations/Question.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavio {

class FrontEnd;
class LimitedLineEdit;

// "Dati di configurazione": shows the configuration and, on OK, checks the
// values and stores them into it. Nothing is stored unless every check
// passes, so a refused OK or Cancel leaves the configuration as it was.
class CDatiGenerali final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCallerCount = static_cast<int>(kMaxCallers);
  // The longest POD code and caller number that can be entered.
  static constexpr int kMaxChars = static_cast<int>(kMaxFieldChars);

  // Builds the dialog and fills it from `data`; messages go through `frontEnd`
  // with `programName` as their caption.
  CDatiGenerali(ConfigData& data, FrontEnd& frontEnd, std::wstring programName);

  // Exchanges the members with the controls: into the controls, or back from
  // them (false when a text is longer than its edit's limit; the operator has
  // then been told and the focus is on that edit).
  bool UpdateData(bool saveAndValidate);

  std::wstring m_podCode;
  std::array<std::wstring, kCallerCount> m_callers;
  int m_restoreRelayState = 0;
  std::wstring m_disconnectCommand;
  std::wstring m_disconnectReply;
  std::wstring m_restoreCommand;
  std::wstring m_restoreReply;
  std::wstring m_statusCommand;
  std::wstring m_statusReply;
  std::wstring m_resetCommand;
  std::wstring m_resetReply;
  int m_caseSensitive = 0;

 private:
  void CreateControls();
  void OnInitDialog();
  void OnOK();
  // The configuration the members make, as OK would store it.
  ConfigData Candidate() const;
  // Checks it in order; false (after its message) at the first check that fails.
  bool CheckValues(const ConfigData& candidate);
  int ShowMessage(unsigned flags, std::wstring_view text);
  int Ask(Question question, unsigned flags, std::wstring_view text);
  // The framework's check of a text longer than its edit allows.
  bool CheckMaxChars(LimitedLineEdit& edit);

  // The eight SMS texts' edits in the dialog's order, with the field each holds.
  struct MessageEdit {
    QLineEdit* edit;
    std::wstring ConfigData::*member;
  };
  std::array<MessageEdit, 8> MessageEdits() const;
  // Measures each text as the operator types it: the warnings of the edited
  // one first on the line under the groups, each one in its edit's tooltip.
  // They stop nothing: OK stores such texts as it stores any other.
  void ShowSmsLengthWarnings();

  ConfigData& data_;
  FrontEnd& frontEnd_;
  std::wstring programName_;

  QPushButton* okButton_ = nullptr;
  LimitedLineEdit* podCodeEdit_ = nullptr;
  std::array<LimitedLineEdit*, kCallerCount> callerEdits_{};
  QCheckBox* restoreRelayStateCheck_ = nullptr;
  QLineEdit* disconnectCommandEdit_ = nullptr;
  QLineEdit* disconnectReplyEdit_ = nullptr;
  QLineEdit* restoreCommandEdit_ = nullptr;
  QLineEdit* restoreReplyEdit_ = nullptr;
  QLineEdit* statusCommandEdit_ = nullptr;
  QLineEdit* statusReplyEdit_ = nullptr;
  QLineEdit* resetCommandEdit_ = nullptr;
  QLineEdit* resetReplyEdit_ = nullptr;
  QCheckBox* caseSensitiveCheck_ = nullptr;
  QLabel* smsWarningLabel_ = nullptr;
  const QLineEdit* lastEditedMessage_ = nullptr;
};

}  // namespace tavio
