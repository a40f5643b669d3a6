/*
 * Builds the test-mode dialog and ties it to TestMode, which does the work. Button clicks go to
 * TestMode; results come back through the view calls Refresh, ShowState and AddReading, which fill
 * the labels, switch the buttons and feed the chart. Readings also collect in readings_, from
 * which the CSV export takes its copy. The TestMode state decides what is allowed: saving and the
 * operator's closing need Idle.
 */
#include "app/Stato.h"

#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "app/DialogBuilder.h"
#include "app/FileDialogs.h"
#include "app/QtText.h"
#include "app/SignalChart.h"

namespace tavio {
namespace {

// A value field: a static text with a thin sunken edge.
QLabel* ValueField(DialogBuilder& b, int id, Qt::Alignment alignment, int x, int y, int width) {
  // The text starts empty; Refresh fills it later.
  QLabel* field = b.Static(QString(), alignment, x, y, width, 12);
  field->setObjectName(QString::number(id));
  field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  field->setLineWidth(1);
  // setAlignment replaces the whole alignment, so the vertical part has to be given along with the
  // horizontal one.
  field->setAlignment(alignment | Qt::AlignVCenter);
  field->setIndent(2);
  return field;
}

}  // namespace

// The controls come before AttachView: Refresh, ShowState and AddReading use their pointers
// unchecked, and TestMode can call them once the view is attached.
CStato::CStato(TestMode& testMode, FileDialogFolder* fileDialogs)
    : QDialog(nullptr, ModalDialogFlags()), testMode_(testMode), fileDialogs_(fileDialogs) {
  CreateControls();
  testMode_.AttachView(*this);
  testMode_.OnInitDialog();
}

// A caption and its field share a vertical centre: the first caption is 8 high at y 21, its field
// 12 high at y 19, so both centre on 25. The caption ends at x 92 (14 + 78), 6 before the field.
void CStato::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Stato Tavio"), 250, 336);
  const Qt::Alignment right = Qt::AlignRight;

  b.Group(QStringLiteral("I/O"), 7, 7, 236, 46);
  b.Static(QStringLiteral("Ingresso digitale"), right, 14, 21, 78, 8);
  inputControl_ = ValueField(b, 1026, Qt::AlignHCenter, 98, 19, 70);
  b.Static(QStringLiteral("Comando relè uscita"), right, 14, 36, 78, 8);
  outputControl_ = ValueField(b, 1027, Qt::AlignHCenter, 98, 34, 70);

  b.Group(QStringLiteral("Rete cellulare"), 7, 58, 236, 46);
  b.Static(QStringLiteral("Gestore"), right, 14, 72, 78, 8);
  operatorControl_ = ValueField(b, 1029, Qt::AlignHCenter, 98, 70, 100);
  b.Static(QStringLiteral("Livello segnale"), right, 14, 87, 78, 8);
  signalControl_ = ValueField(b, 1028, Qt::AlignLeft, 98, 85, 136);

  b.Group(QStringLiteral("Comandi locali"), 7, 109, 236, 34);
  disconnectButton_ = b.Button(1024, QStringLiteral("Attiva relè (Distacco)"), 16, 122, 105, 14);
  restoreButton_ = b.Button(1023, QStringLiteral("Disattiva relè (Ripristino)"), 129, 122, 105, 14);

  statusControl_ = b.Static(QString(), Qt::AlignLeft, 9, 150, 232, 8);
  statusControl_->setObjectName(QStringLiteral("1030"));

  startButton_ = b.Button(4, QStringLiteral("Avvio lettura"), 22, 165, 60, 14);
  stopButton_ = b.Button(3, QStringLiteral("Stop lettura"), 95, 165, 60, 14);
  closeButton_ = b.Button(2, QStringLiteral("Chiudi"), 168, 165, 60, 14);

  // Under the controls of the template: the signal's history.
  chart_ = b.Place(new SignalChart(this), 1040, 7, 186, 236, 124);
  saveButton_ = b.Button(1041, QStringLiteral("Salva CSV ..."), 183, 315, 60, 14);

  connect(startButton_, &QPushButton::clicked, this, &CStato::OnStartReading);
  connect(stopButton_, &QPushButton::clicked, this, &CStato::OnStopReading);
  // Goes through the reject override, so the button obeys the same Idle check as Esc.
  connect(closeButton_, &QPushButton::clicked, this, &CStato::reject);
  connect(disconnectButton_, &QPushButton::clicked, this, &CStato::OnDisconnectRelay);
  connect(saveButton_, &QPushButton::clicked, this, &CStato::OnSaveCsv);
  connect(restoreButton_, &QPushButton::clicked, this, &CStato::OnRestoreRelay);
  startButton_->setFocus();
}

void CStato::OnStartReading() {
  testMode_.OnStartReading();
}

void CStato::OnStopReading() {
  testMode_.OnStopReading();
}

void CStato::OnDisconnectRelay() {
  testMode_.OnDisconnectRelay();
}

void CStato::OnRestoreRelay() {
  testMode_.OnRestoreRelay();
}

void CStato::OnSaveCsv() {
  // Checked here as well as in ShowState, because this public method can be called without the
  // button.
  if (testMode_.State() != TestModeState::Idle || readings_.empty()) {
    return;
  }
  // Declared at function level because `folder` may refer to it until the dialog has finished.
  FileDialogFolder standalone = StandaloneFileDialogFolder();
  FileDialogFolder& folder = fileDialogs_ != nullptr ? *fileDialogs_ : standalone;
  QFileDialog dialog(this, QStringLiteral("Salva CSV"));
  folder.StartIn(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("File CSV (*.csv)"), QStringLiteral("Tutti File (*.*)")});
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  // The time goes down to the second, so saves in different seconds propose different names.
  dialog.selectFile(QStringLiteral("stato-tavio-") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                    QStringLiteral(".csv"));
  if (folder.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  // SaveReadings is given a vector, so the deque is copied, oldest reading first.
  const std::vector<StatusReading> readings(readings_.begin(), readings_.end());
  testMode_.SaveReadings(ToPath(dialog.selectedFiles().front()), readings);
}

void CStato::reject() {
  // While the reading loop or a relay command runs, the dialog stays open:
  // the loop is running inside this dialog's message handling.
  if (testMode_.State() != TestModeState::Idle) {
    return;
  }
  QDialog::reject();
}

void CStato::Refresh(const TestModeFields& fields) {
  inputControl_->setText(ToQString(fields.m_input));
  outputControl_->setText(ToQString(fields.m_output));
  operatorControl_->setText(ToQString(fields.m_operator));
  signalControl_->setText(ToQString(fields.m_signal));
  statusControl_->setText(ToQString(fields.m_status));
}

// In a state that is neither Idle nor Reading, all the buttons are off.
void CStato::ShowState(TestModeState state) {
  const bool idle = state == TestModeState::Idle;
  const bool reading = state == TestModeState::Reading;
  // Stop first: a disabled button that has the focus would pass it on.
  stopButton_->setEnabled(reading);
  startButton_->setEnabled(idle);
  disconnectButton_->setEnabled(idle);
  restoreButton_->setEnabled(idle);
  closeButton_->setEnabled(idle);
  // Evaluated only on a state change: the first reading does not enable the button, the return to
  // Idle does.
  saveButton_->setEnabled(idle && !readings_.empty());
  if (reading) {
    // Every call with Reading starts a new run in the chart, while readings_ keeps the earlier
    // runs' readings, so a CSV can span several runs.
    chart_->StartRun();
  }
  if (reading) {
    // Back in Idle, focus moves to Start only if no enabled widget holds it, so a usable focus
    // stays where it is.
    stopButton_->setFocus();
  } else if (idle && (focusWidget() == nullptr || !focusWidget()->isEnabled())) {
    startButton_->setFocus();
  }
}

void CStato::AddReading(const StatusReading& reading) {
  readings_.push_back(reading);
  // One reading is added per call, so dropping one is enough: the 100,001st pushes out the first.
  if (readings_.size() > kMaxReadings) {
    readings_.pop_front();
  }
  chart_->AddReading(reading);
}

// The qualified call bypasses this class's override, which would refuse while the state is
// Reading.
void CStato::Close() {
  // Straight from Reading after Cancel in an error box, as "Chiudi" would
  // close it, without the Idle check.
  QDialog::reject();
}

}  // namespace tavio
