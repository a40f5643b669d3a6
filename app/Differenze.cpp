#include "app/Differenze.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "app/ControlText.h"
#include "app/DialogBuilder.h"
#include "app/QtText.h"
#include "config/ConfigFields.h"

namespace tavio {

// The differences and the backup name are only read while the constructor runs: the texts are
// copied into the widgets, so the caller's data need not outlive it.
CDifferenze::CDifferenze(std::span<const FieldDifference> differences, std::wstring_view backupName)
    : QDialog(nullptr, ModalDialogFlags()) {
  CreateControls();
  OnInitDialog(differences, backupName);
}

void CDifferenze::CreateControls() {
  DialogBuilder b(*this, QStringLiteral("Invio configurazione"), 340, 200);
  summary_ = b.Static(QString(), Qt::AlignLeft, 7, 7, 326, 18);
  summary_->setObjectName(QString::number(kSummaryId));
  summary_->setWordWrap(true);
  table_ = b.Place(new QTableWidget(0, 3, this), kTableId, 7, 27, 326, 146);
  QPushButton* send = b.Button(1, QStringLiteral("&Invia"), 223, 179, 50, 14);
  QPushButton* cancel = b.Button(2, QStringLiteral("Annulla"), 283, 179, 50, 14);

  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Campo"), QStringLiteral("Nel Tavio"), QStringLiteral("Nuovo valore")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setTabKeyNavigation(false);
  // Long values (the SMS texts, the caller list) wrap inside their cell and
  // the rows grow, so every value is seen whole; the table scrolls.
  table_->setWordWrap(true);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  fieldWidth_ = {b.Units().X(70), b.Units().X(120)};
  table_->horizontalHeader()->resizeSection(0, fieldWidth_.first);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  connect(send, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter does not send by accident: the safe answer is the default.
  send->setAutoDefault(false);
  cancel->setDefault(true);
  cancel->setFocus();
}

void CDifferenze::OnInitDialog(std::span<const FieldDifference> differences,
                               std::wstring_view backupName) {
  if (differences.empty()) {
    summary_->setText(
        QStringLiteral("Nessuna differenza: il Tavio ha già questa configurazione.\n"
                       "\"Invia\" la scrive comunque."));
    table_->hide();
    return;
  }
  // What is true of the copy: kept, or not (the copy setting is off, or the
  // operator chose to go on without one).
  const QString copy =
      backupName.empty() ? QStringLiteral(
                               "Nessuna copia di sicurezza della configurazione attuale è stata "
                               "salvata.")
                         : QStringLiteral(
                               "La configurazione attuale è stata salvata nella copia di sicurezza "
                               "<%1>.")
                               .arg(ToQString(backupName));
  summary_->setText(
      QStringLiteral("Campi che cambieranno nel Tavio (%1). %2").arg(differences.size()).arg(copy));
  table_->setRowCount(static_cast<int>(differences.size()));
  int row = 0;
  for (const FieldDifference& difference : differences) {
    table_->setItem(row, 0, new QTableWidgetItem(ToQString(FieldLabel(difference.key))));
    table_->setItem(row, 1, new QTableWidgetItem(ControlText(difference.left)));
    table_->setItem(row, 2, new QTableWidgetItem(ControlText(difference.right)));
    ++row;
  }
  // The fields go by the dialog's names, most of them on one line; a longer
  // one wraps rather than squeeze the values.
  table_->resizeColumnToContents(0);
  table_->horizontalHeader()->resizeSection(
      0, std::clamp(table_->columnWidth(0), fieldWidth_.first, fieldWidth_.second));
}

}  // namespace tavio
