/*
 * Turns a unit queue's row statuses into display-ready text and colours for a Qt table, and sums
 * them up as a tally with a pace. The view is served from a cached snapshot, so painting does not
 * query the queue; showing a queue rebuilds the snapshot, and a refresh replaces the rows that
 * differ. Ended units are remembered beside the snapshot, by spreadsheet row and by POD code, and
 * reach the table when the snapshot is next built or refreshed.
 */
#include "app/StationRowsModel.h"

#include <QBrush>
#include <QStringList>

#include "app/QtText.h"
#include "station/StationReport.h"

namespace tavio {
namespace {

// A waiting row has two readings: without a verdict it has yet to get a result, with one its last
// unit failed and it must be repeated. StateColour and TallyRows draw the same line, so the three
// must change together.
QString StateText(const RowStatus& status) {
  switch (status.state) {
    case RowState::Running:
      return QStringLiteral("In corso");
    case RowState::Done:
      return QStringLiteral("OK");
    case RowState::Skipped:
      return QStringLiteral("Già programmata");
    case RowState::Waiting:
      break;
  }
  return status.verdict.empty() ? QStringLiteral("In attesa") : QStringLiteral("Da ripetere");
}

std::optional<QColor> StateColour(const RowStatus& status) {
  switch (status.state) {
    case RowState::Done:
    case RowState::Skipped:
      return kStationOkColour;
    case RowState::Running:
      return kStationRunningColour;
    case RowState::Waiting:
      break;
  }
  return status.verdict.empty() ? std::nullopt : std::optional<QColor>(kStationFailedColour);
}

// One other column alone shows its value; several show each with its name.
QString NotesText(const std::vector<UnitsFileCell>& notes) {
  // Empty values are dropped, but the choice to show names counts all the cells: with two columns
  // of which one is empty, the other still carries its name.
  QStringList parts;
  for (const UnitsFileCell& note : notes) {
    if (note.value.empty()) {
      continue;
    }
    parts << (notes.size() == 1
                  ? ToQString(note.value)
                  : ToQString(note.column) + QStringLiteral(": ") + ToQString(note.value));
  }
  return parts.join(QStringLiteral(" · "));
}

QString SignalText(const UnitRecord& record) {
  if (!record.signal || !record.signal->csqMean) {
    return {};
  }
  // Said as a mean: "CSQ 18,5" alone reads as the module's rssi,ber pair.
  return QStringLiteral("CSQ medio %1")
      .arg(QString::fromStdString(ItalianDecimal(*record.signal->csqMean)));
}

}  // namespace

QString CountText(qsizetype count, const QString& one, const QString& many) {
  return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// One row each of Done, Skipped, Running, Waiting with a verdict and Waiting without gives done 2,
// left 2, failed 1. Each status adds to a single counter, so the three add up to the number of
// rows.
RowsTally TallyRows(const std::vector<RowStatus>& statuses) {
  RowsTally tally;
  for (const RowStatus& status : statuses) {
    switch (status.state) {
      case RowState::Done:
      case RowState::Skipped:
        ++tally.done;
        break;
      case RowState::Running:
        ++tally.left;
        break;
      case RowState::Waiting:
        ++(status.verdict.empty() ? tally.left : tally.failed);
        break;
    }
  }
  return tally;
}

std::optional<double> UnitsPerHour(std::size_t unitsEnded,
                                   std::chrono::steady_clock::duration run) {
  // Fractional hours, so short runs count too: 7 units in 10 minutes are 7 / (1/6) = 42 per hour.
  const double hours = std::chrono::duration<double, std::ratio<3600>>(run).count();
  if (unitsEnded == 0 || hours <= 0) {
    return std::nullopt;
  }
  return static_cast<double>(unitsEnded) / hours;
}

QString TallyText(const RowsTally& tally, std::optional<double> unitsPerHour) {
  // The two-string arg() fills %1 and %2 in one pass, which leaves %3 as the lowest marker for the
  // number that follows.
  QString text =
      QStringLiteral("Righe: %1, %2, %3 da fare")
          .arg(CountText(tally.done, QStringLiteral("fatta"), QStringLiteral("fatte")),
               CountText(tally.failed, QStringLiteral("fallita"), QStringLiteral("fallite")))
          .arg(tally.left);
  if (unitsPerHour) {
    text += QStringLiteral(" · %1 unità/ora").arg(qRound(*unitsPerHour));
  }
  return text;
}

StationRowsModel::StationRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void StationRowsModel::ShowQueue(const UnitQueue* queue) {
  beginResetModel();
  queue_ = queue;
  // Cleared before the rows are built, since ShownRows reads it: spreadsheet row numbers may mean
  // other rows in the new queue. okUnits_ is kept, being keyed by POD code. Everything happens
  // between the reset calls because the number of rows can change.
  signalOfRow_.clear();
  shown_ = ShownRows();
  endResetModel();
}

void StationRowsModel::Refresh() {
  std::vector<ShownRow> fresh = ShownRows();
  // Only rows present in both snapshots are compared, and no row is added or removed here. A
  // different number of rows has to come through ShowQueue, which resets the view.
  for (std::size_t i = 0; i < fresh.size() && i < shown_.size(); ++i) {
    if (fresh[i] != shown_[i]) {
      shown_[i] = std::move(fresh[i]);
      const int row = static_cast<int>(i);
      emit dataChanged(index(row, 0), index(row, kColumns - 1));
    }
  }
}

void StationRowsModel::UnitEnded(const UnitRecord& record) {
  // Stored even when the text is empty, so that a unit without a signal mean replaces the signal
  // of the unit before it. Nothing is emitted here; the cell changes at the next Refresh.
  if (record.row > 0) {
    signalOfRow_[record.row] = SignalText(record);
  }
  // A later OK unit for the same POD code replaces the earlier one, while a failed unit leaves the
  // entry as it was.
  if (record.ok && !record.podCode.empty()) {
    okUnits_[PodKey(record.podCode)] =
        OkUnit{ToQString(record.simNumber), ToQString(record.port), SignalText(record)};
  }
}

QString StationRowsModel::RowDetails(int row) const {
  if (row < 0 || row >= rowCount()) {
    return {};
  }
  const ShownRow& shown = shown_[static_cast<std::size_t>(row)];
  QStringList parts = {QStringLiteral("Riga ") + shown.cells[kColRow], shown.cells[kColPod],
                       shown.cells[kColState]};
  // A verdict that merely repeats the state text is left out, so the same words don't stand twice
  // in the line.
  if (!shown.cells[kColVerdict].isEmpty() && shown.cells[kColVerdict] != shown.cells[kColState]) {
    parts << shown.cells[kColVerdict];
  }
  return parts.join(QStringLiteral(" · "));
}

StationRowsModel::ShownRow StationRowsModel::Shown(std::size_t index,
                                                   const RowStatus& status) const {
  // `index` is the position in the queue, while row.row is the spreadsheet's own number, the key
  // under which UnitEnded stores signals. The two must not be exchanged.
  const UnitsFileRow& row = queue_->Row(index);
  const auto signal = signalOfRow_.find(row.row);
  // While a row runs again, the signal of the unit before is not its own.
  const bool showSignal = signal != signalOfRow_.end() && status.state != RowState::Running;
  ShownRow shown;
  shown.cells[kColRow] = QString::number(row.row);
  shown.cells[kColPod] = ToQString(row.PodCode());
  // The SIM number in the status wins over the one in the file, which serves as long as the status
  // has none.
  shown.cells[kColSim] = ToQString(
      !status.simNumber.empty() ? status.simNumber : row.simNumber.value_or(std::wstring()));
  shown.cells[kColState] = StateText(status);
  shown.cells[kColPort] = ToQString(status.port);
  shown.cells[kColSignal] = showSignal ? signal->second : QString();
  // A row the report shows as OK: the unit that made it so, when it ended here.
  if (const auto ok = okUnits_.find(PodKey(row.PodCode()));
      status.state == RowState::Skipped && ok != okUnits_.end()) {
    shown.cells[kColSim] = ok->second.sim;
    shown.cells[kColPort] = ok->second.port;
    shown.cells[kColSignal] = ok->second.signal;
  }
  shown.cells[kColVerdict] = ToQString(status.verdict);
  shown.cells[kColNotes] = NotesText(row.otherCells);
  shown.colour = StateColour(status);
  return shown;
}

std::vector<StationRowsModel::ShownRow> StationRowsModel::ShownRows() const {
  std::vector<ShownRow> rows;
  if (queue_ == nullptr) {
    return rows;
  }
  // One copy of the statuses serves the whole pass, so the row count and the contents agree even
  // if the queue changes meanwhile.
  const std::vector<RowStatus> statuses = queue_->Statuses();
  rows.reserve(statuses.size());
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    rows.push_back(Shown(i, statuses[i]));
  }
  return rows;
}

int StationRowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int StationRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant StationRowsModel::data(const QModelIndex& index, int role) const {
  // Rejects invalid, foreign or out-of-range indexes before they are used unchecked on the vector
  // and the array below.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const ShownRow& row = shown_[static_cast<std::size_t>(index.row())];
  const QString& text = row.cells[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return text;
    case Qt::ToolTipRole:
      // A cell too narrow for its text shows it whole under the mouse.
      return text.isEmpty() ? QVariant() : QVariant(text);
    case Qt::BackgroundRole:
      return row.colour ? QVariant(QBrush(*row.colour)) : QVariant();
    default:
      return {};
  }
}

QVariant StationRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The order must follow the Column enum, since the section number is the position in this array.
  static const std::array<QString, kColumns> kTitles = {
      QStringLiteral("Riga"),  QStringLiteral("Codice POD"), QStringLiteral("Numero SIM"),
      QStringLiteral("Stato"), QStringLiteral("Porta"),      QStringLiteral("Segnale"),
      QStringLiteral("Esito"), QStringLiteral("Note")};
  // Vertical headers and other roles fall back to Qt's defaults.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return kTitles[static_cast<std::size_t>(section)];
}

}  // namespace tavio
