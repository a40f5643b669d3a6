/*
 * Runs the configuration dialog as a round trip between the caller's ConfigData and a set of Qt
 * controls. Opening copies the configuration into the m_ members and from there into the controls;
 * OK goes the other way, building a separate candidate from the members and checking it before it
 * replaces the caller's data. While the operator types, the message texts are measured straight
 * from their edits, since the members only catch up on OK. The controls must be built before they
 * are filled, because filling and measuring go through their pointers.
 */
#include "app/DatiGenerali.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "app/DialogBuilder.h"
#include "app/LimitedLineEdit.h"
#include "app/QtText.h"
#include "app/WrappingCheckBox.h"
#include "base/NextToken.h"
#include "config/ConfigChecks.h"
#include "config/SmsLengthWarnings.h"
#include "operations/FrontEnd.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

constexpr int kPodCodeId = 1000;
// Caller edits take consecutive ids from here, and 1011 already belongs to a message edit, so
// there is room for ten.
constexpr int kFirstCallerId = 1001;
constexpr int kSmsWarningId = 1060;

QString Text(std::wstring_view text) {
  return ToQString(text);
}

}  // namespace

// Keeps references to data and frontEnd, so both must outlive the dialog.
CDatiGenerali::CDatiGenerali(ConfigData& data, FrontEnd& frontEnd, std::wstring programName)
    : QDialog(nullptr, ModalDialogFlags()),
      data_(data),
      frontEnd_(frontEnd),
      programName_(std::move(programName)) {
  CreateControls();
  OnInitDialog();
}

void CDatiGenerali::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Dati di configurazione"), 503, 290);
  const Qt::Alignment right = Qt::AlignRight;

  okButton_ = b.Button(1, QStringLiteral("OK"), 46, 252, 50, 14);
  okButton_->setDefault(true);
  QPushButton* cancel = b.Button(2, QStringLiteral("Annulla"), 112, 252, 50, 14);

  b.Group(QStringLiteral("POD e Lista Chiamanti Abilitati"), 12, 6, 183, 200);
  b.Static(QStringLiteral("Codice POD"), right, 43, 20, 60, 8);
  podCodeEdit_ = b.Place(new LimitedLineEdit(kMaxChars, false, this), kPodCodeId, 109, 18, 74, 12);
  b.Static(QStringLiteral("Chiamanti abilitati (CLI)"), right, 24, 45, 79, 8);
  // Rows are 16 units apart: the third caller, i = 2, gets id 1003 and top 75.
  for (int i = 0; i < kCallerCount; ++i) {
    callerEdits_.at(static_cast<std::size_t>(i)) = b.Place(
        new LimitedLineEdit(kMaxChars, true, this), kFirstCallerId + i, 109, 43 + 16 * i, 74, 12);
  }
  restoreRelayStateCheck_ = b.Place(
      new WrappingCheckBox(
          QStringLiteral("Ripristino relè alla condizione precedente allo spegnimento"), this),
      1017, 43, 216, 112, 18);
  // The height of wrapped text depends on its width, so the box keeps the width it was placed with
  // and asks for the matching height.
  b.FitText(restoreRelayStateCheck_,
            {restoreRelayStateCheck_->width(),
             restoreRelayStateCheck_->heightForWidth(restoreRelayStateCheck_->width())},
            Qt::AlignLeft);

  // Each pair holds the command first and the reply second; edit points at the dialog's own
  // pointer members, so the loop below fills them in.
  struct MessageGroup {
    const char* title;
    int top;
    int labelOffset[2];
    int editId[2];
    QLineEdit** edit[2];
  };
  const MessageGroup groups[] = {
      {"Messaggio DISTACCO",
       6,
       {13, 32},
       {1011, 1012},
       {&disconnectCommandEdit_, &disconnectReplyEdit_}},
      {"Messaggio RIPRISTINO",
       60,
       {13, 31},
       {1013, 1014},
       {&restoreCommandEdit_, &restoreReplyEdit_}},
      {"Messaggio STATO I/O",
       114,
       {14, 32},
       {1015, 1016},
       {&statusCommandEdit_, &statusReplyEdit_}},
      {"Messaggio RESET", 168, {14, 32}, {1018, 1020}, {&resetCommandEdit_, &resetReplyEdit_}},
  };
  // Edit tops within each group: command at +12, reply at +30.
  const int editOffset[2] = {12, 30};
  const char* labels[2] = {"Comando", "Risposta"};
  for (const MessageGroup& group : groups) {
    b.Group(QString::fromUtf8(group.title), 204, group.top, 291, 50);
    // For the RESET group at top 168 the two edits land at 180 and 198.
    for (int row = 0; row < 2; ++row) {
      b.Static(QString::fromUtf8(labels[row]), right, 210, group.top + group.labelOffset[row], 42,
               8);
      // No limit of their own beyond the longest value a configuration holds.
      *group.edit[row] = b.Place(new LimitedLineEdit(LimitedLineEdit::kMaxTextLength, false, this),
                                 group.editId[row], 258, group.top + editOffset[row], 229, 12);
    }
  }

  caseSensitiveCheck_ =
      b.Place(new QCheckBox(QStringLiteral("Messaggi elaborati in modalità case sensitive"), this),
              1034, 258, 226, 188, 9);
  b.FitText(caseSensitiveCheck_, caseSensitiveCheck_->sizeHint(), Qt::AlignLeft);
  // In the free band under the groups, as wide as they are; a longer text
  // is cut, its tooltip holds every warning whole.
  smsWarningLabel_ = b.Place(new QLabel(this), kSmsWarningId, 204, 236, 291, 9);
  // Without this QLabel guesses the format, and a warning that looks like markup would be shown as
  // rich text.
  smsWarningLabel_->setTextFormat(Qt::PlainText);
  smsWarningLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette warningColours = smsWarningLabel_->palette();
  warningColours.setColor(QPalette::WindowText, QColor(0x9C, 0x3D, 0x00));
  smsWarningLabel_->setPalette(warningColours);
  b.Static(QStringLiteral("Per indicare il POD inserire $POD\n"
                          "Per indicare lo stato dell'ingresso digitale inserire $IN\n"
                          "Per indicare lo stato dell'uscita inserire $OUT\n"
                          "Per indicare l'esito del comando di Reset inserire $ESITO"),
           Qt::AlignLeft, 258, 246, 186, 33);

  // Connected only now because MessageEdits copies the edit pointers, which are null until the
  // groups are built. The lambda captures the pointer by value, as the array behind the loop
  // variable is gone after the loop.
  for (const MessageEdit& message : MessageEdits()) {
    connect(message.edit, &QLineEdit::textChanged, this, [this, edit = message.edit] {
      lastEditedMessage_ = edit;
      ShowSmsLengthWarnings();
    });
  }
  connect(okButton_, &QPushButton::clicked, this, &CDatiGenerali::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The first tab stop has the focus when the dialog opens.
  okButton_->setFocus();
}

void CDatiGenerali::OnInitDialog() {
  m_podCode = data_.PodCode;
  const std::vector<std::wstring> callers = SplitTokens(data_.Callers, L";");
  // Callers beyond the number of edits are not copied; with fewer, the remaining members stay
  // empty.
  const std::size_t shown = std::min(callers.size(), m_callers.size());
  std::copy_n(callers.begin(), shown, m_callers.begin());
  // Only "0" means off: an empty or other value ticks the box, and OK would then store it as "1".
  m_restoreRelayState = data_.RestoreRelayState == L"0" ? 0 : 1;
  m_disconnectCommand = data_.DisconnectCommand;
  m_disconnectReply = data_.DisconnectReply;
  m_restoreCommand = data_.RestoreCommand;
  m_restoreReply = data_.RestoreReply;
  m_statusCommand = data_.StatusCommand;
  m_statusReply = data_.StatusReply;
  m_resetCommand = data_.ResetCommand;
  m_resetReply = data_.ResetReply;
  m_caseSensitive = data_.CaseSensitive == L"0" ? 0 : 1;
  // setText runs the textChanged handler for each message text that changes, so the last-edited
  // mark can be cleared only after this call.
  UpdateData(false);
  // Filling the edits is no editing: the texts as stored, in the dialog's order.
  lastEditedMessage_ = nullptr;
  ShowSmsLengthWarnings();
}

// The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
bool CDatiGenerali::CheckMaxChars(LimitedLineEdit& edit) {
  if (edit.text().size() <= edit.Limit()) {
    return true;
  }
  frontEnd_.ShowMessageBox(TooManyCharsMessage(static_cast<std::size_t>(edit.Limit())),
                           LoadResString(AFX_IDS_APP_TITLE), kMbIconWarning | kMbTaskModal);
  edit.setFocus();
  edit.selectAll();
  return false;
}

// Stops at the first text that is too long, with that member and the earlier ones already
// overwritten and the later ones still old. This does no harm to the configuration, which OnOK
// replaces only after success.
bool CDatiGenerali::UpdateData(bool saveAndValidate) {
  // One exchange per control, in the dialog's fixed order.
  auto text = [saveAndValidate](QLineEdit& edit, std::wstring& member) {
    if (saveAndValidate) {
      member = ToWString(edit.text());
    } else {
      edit.setText(Text(member));
      // setText leaves the cursor at the end, which would scroll a long text out of view at its
      // start.
      edit.setCursorPosition(0);
    }
  };
  auto check = [saveAndValidate](QCheckBox& box, int& member) {
    if (saveAndValidate) {
      member = box.isChecked() ? 1 : 0;
    } else {
      box.setChecked(member != 0);
    }
  };

  text(*podCodeEdit_, m_podCode);
  if (saveAndValidate && !CheckMaxChars(*podCodeEdit_)) {
    return false;
  }
  for (std::size_t i = 0; i < m_callers.size(); ++i) {
    text(*callerEdits_.at(i), m_callers.at(i));
    if (saveAndValidate && !CheckMaxChars(*callerEdits_.at(i))) {
      return false;
    }
  }
  check(*restoreRelayStateCheck_, m_restoreRelayState);
  text(*disconnectCommandEdit_, m_disconnectCommand);
  text(*disconnectReplyEdit_, m_disconnectReply);
  text(*restoreCommandEdit_, m_restoreCommand);
  text(*restoreReplyEdit_, m_restoreReply);
  text(*statusCommandEdit_, m_statusCommand);
  text(*statusReplyEdit_, m_statusReply);
  text(*resetCommandEdit_, m_resetCommand);
  text(*resetReplyEdit_, m_resetReply);
  check(*caseSensitiveCheck_, m_caseSensitive);
  return true;
}

// The order here fixes the order of the warnings, and the member pointer lets one list both fill a
// ConfigData and match warnings back to their edits.
std::array<CDatiGenerali::MessageEdit, 8> CDatiGenerali::MessageEdits() const {
  return {{
      {disconnectCommandEdit_, &ConfigData::DisconnectCommand},
      {disconnectReplyEdit_, &ConfigData::DisconnectReply},
      {restoreCommandEdit_, &ConfigData::RestoreCommand},
      {restoreReplyEdit_, &ConfigData::RestoreReply},
      {statusCommandEdit_, &ConfigData::StatusCommand},
      {statusReplyEdit_, &ConfigData::StatusReply},
      {resetCommandEdit_, &ConfigData::ResetCommand},
      {resetReplyEdit_, &ConfigData::ResetReply},
  }};
}

// Works on a scratch ConfigData holding just the eight message texts, so measuring touches neither
// the members nor data_.
void CDatiGenerali::ShowSmsLengthWarnings() {
  ConfigData texts;
  for (const MessageEdit& message : MessageEdits()) {
    texts.*message.member = ToWString(message.edit->text());
  }
  const std::vector<SmsLengthWarning> warnings = SmsLengthWarnings(texts);
  QStringList inDialogOrder;
  QStringList editedFirst;
  for (const MessageEdit& message : MessageEdits()) {
    // Takes the first warning reported for this field; finding none yields an empty text, which
    // also clears a tooltip left from before.
    const auto warning = std::find_if(warnings.begin(), warnings.end(), [&](const auto& w) {
      return w.field->member == message.member;
    });
    const QString text = warning != warnings.end() ? Text(warning->text) : QString();
    message.edit->setToolTip(text);
    if (text.isEmpty()) {
      continue;
    }
    inDialogOrder << text;
    // If the disconnect and status replies both have warnings and the status reply was edited
    // last, the label starts with the status reply while its tooltip keeps the disconnect reply
    // first.
    if (message.edit == lastEditedMessage_) {
      editedFirst.prepend(text);
    } else {
      editedFirst << text;
    }
  }
  smsWarningLabel_->setToolTip(inDialogOrder.join(QLatin1Char('\n')));
  smsWarningLabel_->setText(smsWarningLabel_->fontMetrics().elidedText(
      editedFirst.join(QStringLiteral("; ")), Qt::ElideRight, smsWarningLabel_->width()));
}

// Pending events are handled before the box opens; the task-modal flag is added here, so callers
// pass only buttons and icon.
int CDatiGenerali::ShowMessage(unsigned flags, std::wstring_view text) {
  frontEnd_.PumpMessages();
  return frontEnd_.ShowMessageBox(text, programName_, flags | kMbTaskModal);
}

int CDatiGenerali::Ask(Question question, unsigned flags, std::wstring_view text) {
  frontEnd_.PumpMessages();
  return frontEnd_.Ask(question, text, programName_, flags | kMbTaskModal);
}

// Reads the members, not the controls, so UpdateData(true) must have succeeded first for it to
// reflect what was typed.
ConfigData CDatiGenerali::Candidate() const {
  ConfigData candidate;
  candidate.PodCode = m_podCode;
  for (const std::wstring& caller : m_callers) {
    if (!caller.empty()) {
      // Empty edits are skipped and a separator goes only between entries: "111", "" and "222"
      // become "111;222", so gaps close up at the next opening.
      candidate.Callers += candidate.Callers.empty() ? caller : L";" + caller;
    }
  }
  candidate.RestoreRelayState = m_restoreRelayState != 0 ? L"1" : L"0";
  candidate.DisconnectCommand = m_disconnectCommand;
  candidate.DisconnectReply = m_disconnectReply;
  candidate.RestoreCommand = m_restoreCommand;
  candidate.RestoreReply = m_restoreReply;
  candidate.StatusCommand = m_statusCommand;
  candidate.StatusReply = m_statusReply;
  candidate.ResetCommand = m_resetCommand;
  candidate.ResetReply = m_resetReply;
  candidate.CaseSensitive = m_caseSensitive != 0 ? L"1" : L"0";
  return candidate;
}

bool CDatiGenerali::CheckValues(const ConfigData& candidate) {
  if (const auto refused = CheckPodCode(candidate.PodCode)) {
    ShowMessage(kMbOk, *refused);
    return false;
  }
  // An empty list is allowed once confirmed; any answer other than Yes keeps the dialog open.
  if (candidate.Callers.empty() &&
      Ask(Question::NoCallers, kMbIconQuestion | kMbYesNo, kNoCallersQuestion) != kIdYes) {
    return false;
  }
  if (const auto refused = CheckMessageTexts(candidate)) {
    ShowMessage(kMbOk, *refused);
    return false;
  }
  return true;
}

void CDatiGenerali::OnOK() {
  // All checks first: a refused OK stores nothing.
  if (!UpdateData(true)) {
    return;
  }
  ConfigData candidate = Candidate();
  if (!CheckValues(candidate)) {
    return;
  }
  // The only write to the caller's configuration, made just before the dialog closes as accepted.
  data_ = std::move(candidate);
  accept();
}

}  // namespace tavio
