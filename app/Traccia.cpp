/*
 * Shows communication trace lines in a read-only view, coloured by direction, and can save or
 * clear them. TraceLine puts a line into a mutex-guarded queue from whatever thread calls it, and
 * TakePending moves the queue into the view on the window's thread, where Trim then cuts the
 * oldest lines. lineBytes_ mirrors the view with one entry per text block, so the two must change
 * together. Open, OnSave and OnClear call TakePending first, so that they also cover lines still
 * waiting.
 */
#include "app/Traccia.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <utility>

#include "app/FileDialogs.h"
#include "app/QtText.h"
#include "base/AtomicFile.h"
#include "operations/FrontEnd.h"

namespace tavio {
namespace {

// Sent, received and results, told apart at a glance.
QTextCharFormat FormatOf(std::string_view line) {
  QTextCharFormat format;
  // The tag is the two characters at index 11; the size check keeps substr from throwing on a
  // shorter line, which then gets the grey of results.
  const std::string_view tag = line.size() > 11 ? line.substr(11, 2) : std::string_view();
  if (tag == "TX") {
    format.setForeground(QColor(0x00, 0x30, 0xA0));
  } else if (tag == "RX") {
    format.setForeground(QColor(0x00, 0x70, 0x20));
  } else {
    format.setForeground(QColor(0x70, 0x70, 0x70));
  }
  return format;
}

}  // namespace

CTraccia::CTraccia(FrontEnd& frontEnd, std::wstring programName, FileDialogFolder& fileDialogs)
    : QWidget(nullptr, Qt::Window),
      frontEnd_(frontEnd),
      programName_(std::move(programName)),
      fileDialogs_(fileDialogs) {
  setObjectName(QStringLiteral("Traccia"));
  setWindowTitle(QStringLiteral("Traccia comunicazione"));
  view_ = new QPlainTextEdit(this);
  view_->setReadOnly(true);
  view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // With undo on, the document would also remember the text that Trim removes, and memory would
  // grow past kMaxBytes.
  view_->setUndoRedoEnabled(false);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Where the system names no fixed font, any monospaced one will do.
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  view_->setFont(fixed);
  saveButton_ = new QPushButton(QStringLiteral("Salva ..."), this);
  clearButton_ = new QPushButton(QStringLiteral("Pulisci"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveButton_);
  buttons->addWidget(clearButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addLayout(buttons);
  resize(760, 420);
  connect(saveButton_, &QPushButton::clicked, this, &CTraccia::OnSave);
  connect(clearButton_, &QPushButton::clicked, this, &CTraccia::OnClear);
}

void CTraccia::TraceLine(std::string_view line) {
  bool first = false;
  {
    std::lock_guard lock(pendingMutex_);
    // Only a line that finds the queue empty posts TakePending; later ones ride along with that
    // call. The loop below leaves at least one line, so it never makes the queue look empty.
    first = pending_.empty();
    pending_.emplace_back(line);
    pendingBytes_ += line.size() + 1;
    // A thread that is not handled for long keeps no more than the view would.
    while (pendingBytes_ > kMaxBytes && pending_.size() > 1) {
      pendingBytes_ -= pending_.front().size() + 1;
      pending_.erase(pending_.begin());
    }
  }
  if (first) {
    QMetaObject::invokeMethod(this, &CTraccia::TakePending, Qt::QueuedConnection);
  }
}

void CTraccia::TakePending() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(pendingMutex_);
    // Swapping keeps the lock short: the slow work on the view does not hold up the thread that
    // delivers lines.
    lines.swap(pending_);
    pendingBytes_ = 0;
  }
  if (lines.empty()) {
    return;
  }
  QScrollBar* scroll = view_->verticalScrollBar();
  // Read before inserting, because new text moves the maximum; a reader who has scrolled up is
  // left in place.
  const bool atEnd = scroll->value() == scroll->maximum();
  QTextCursor cursor(view_->document());
  cursor.movePosition(QTextCursor::End);
  for (const std::string& line : lines) {
    // An empty document already has one block, which the first line fills; a new block there would
    // leave a blank line on top.
    if (!lineBytes_.empty()) {
      cursor.insertBlock();
    }
    // Trace lines are ASCII: every other byte is written as \xHH.
    cursor.insertText(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())),
                      FormatOf(line));
    lineBytes_.push_back(line.size() + 1);
    shownBytes_ += line.size() + 1;
  }
  Trim();
  if (atEnd) {
    scroll->setValue(scroll->maximum());
  }
}

void CTraccia::Trim() {
  int drop = 0;
  // The newest line stays even if it alone exceeds kMaxBytes.
  while (shownBytes_ > kMaxBytes && lineBytes_.size() > 1) {
    shownBytes_ -= lineBytes_.front();
    lineBytes_.pop_front();
    ++drop;
  }
  if (drop == 0) {
    return;
  }
  QTextCursor cursor(view_->document());
  cursor.movePosition(QTextCursor::Start);
  // Selects whole blocks with their separators: with drop 2, the selection ends at the start of
  // the third line, which becomes the first.
  cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
  cursor.removeSelectedText();
}

void CTraccia::Open() {
  TakePending();
  show();
  raise();
  activateWindow();
}

std::string CTraccia::Text() const {
  std::string text;
  text.reserve(shownBytes_);
  // A cleared view still has one empty block; the lineBytes_ check keeps it from being returned as
  // a lone "\n".
  for (QTextBlock block = view_->document()->begin(); block.isValid() && !lineBytes_.empty();
       block = block.next()) {
    text += block.text().toLatin1().toStdString();
    text += '\n';
  }
  return text;
}

void CTraccia::OnSave() {
  TakePending();
  QFileDialog dialog(this);
  fileDialogs_.StartIn(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(
      {QStringLiteral("File di testo (*.txt)"), QStringLiteral("Tutti File (*)")});
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.selectFile(QStringLiteral("traccia.txt"));
  if (fileDialogs_.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  const QString file = dialog.selectedFiles().front();
  if (!WriteFileAtomically(ToPath(file), Text())) {
    frontEnd_.ShowMessageBox(L"Impossibile salvare la traccia nel file " + ToWString(file),
                             programName_, kMbIconWarning | kMbTaskModal);
  }
}

void CTraccia::OnClear() {
  TakePending();
  view_->clear();
  // Left filled, these would make the next line start a second block and Trim count lines that are
  // gone.
  lineBytes_.clear();
  shownBytes_ = 0;
}

}  // namespace tavio
