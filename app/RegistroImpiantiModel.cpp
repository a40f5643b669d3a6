/*
 * Turns registry records into the Italian text that the window and its PDF show, and serves found
 * assignments to a table view. Free functions build the texts: a history event becomes a heading
 * with detail lines, a bench or a time becomes one string. The model keeps its own copy of the
 * rows and formats a cell when the view asks for it, so nothing formatted is stored. New results
 * replace the whole list through SetRows, and the column enum ties the cell texts to the header
 * titles.
 */
#include "app/RegistroImpiantiModel.h"

#include <QLocale>

#include "app/QtText.h"

namespace tavio {
namespace {

// The locale is fixed, so the decimal comma doesn't depend on the computer's settings: 12.5 gives
// "12,5" and -88 gives "-88,0".
QString Decimal(double value) {
  return QLocale(QLocale::Italian, QLocale::Italy).toString(value, 'f', 1);
}

// "CSQ 10 / 12,5 / 14 (min / media / max), dBm -93 / -88,0 / -85, gestore I TIM".
QString SignalText(const SignalFigures& signal) {
  QStringList parts;
  // A group needs all three figures; if one is missing the whole group is left out, so no number
  // can be read in the wrong place.
  if (signal.csqMin && signal.csqMean && signal.csqMax) {
    parts << QStringLiteral("CSQ %1 / %2 / %3 (min / media / max)")
                 .arg(*signal.csqMin)
                 .arg(Decimal(*signal.csqMean))
                 .arg(*signal.csqMax);
  }
  if (signal.dbmMin && signal.dbmMean && signal.dbmMax) {
    parts << QStringLiteral("dBm %1 / %2 / %3")
                 .arg(*signal.dbmMin)
                 .arg(Decimal(*signal.dbmMean))
                 .arg(*signal.dbmMax);
  }
  if (!signal.operatorName.empty()) {
    parts << QStringLiteral("gestore ") + ToQString(signal.operatorName);
  }
  if (!signal.readings.empty()) {
    parts << QStringLiteral("%1 letture").arg(signal.readings.size());
  }
  // With only an operator known the line is "Segnale: gestore I TIM"; with no part at all it says
  // "non misurato".
  return QStringLiteral("Segnale: ") +
         (parts.isEmpty() ? QStringLiteral("non misurato") : parts.join(QStringLiteral(", ")));
}

}  // namespace

QString BenchText(const Bench& bench) {
  return ToQString(bench.machine) + (bench.port.empty() ? QString() : QStringLiteral(", ")) +
         ToQString(bench.port);
}

QString RegistryTimeText(std::chrono::system_clock::time_point time, const LocalTimeOf& localTime) {
  return Utf8ToQString(LocalTimeText(time, kItalianLocalTime, localTime));
}

HistoryLines HistoryLinesOf(const HistoryEvent& event) {
  HistoryLines lines;
  // Drops empty lines, so the cases below can pass an empty string for a field the event lacks.
  const auto add = [&lines](const QString& line) {
    if (!line.isEmpty()) {
      lines.details.push_back(line);
    }
  };
  switch (event.kind) {
    case HistoryKind::Claimed:
      lines.what = QStringLiteral("Presa in carico");
      add(event.detail.empty() ? QString()
                               : QStringLiteral("Operatore: ") + ToQString(event.detail));
      break;
    case HistoryKind::StationUnit:
      lines.what = QStringLiteral("Programmazione in serie: ") + ToQString(event.title);
      add(event.detail.empty() ? QString()
                               : QStringLiteral("Rilettura: ") + ToQString(event.detail));
      // An absent signal adds no line, whereas one present without figures still adds "Segnale:
      // non misurato".
      if (event.signal) {
        add(SignalText(*event.signal));
      }
      break;
    case HistoryKind::Released:
      lines.what = QStringLiteral("Rilascio: ") + ToQString(event.title);
      add(event.detail.empty() ? QString()
                               : QStringLiteral("Rilasciato da ") + ToQString(event.detail));
      break;
    case HistoryKind::Operation:
      lines.what = ToQString(event.title);
      add(ToQString(event.detail));
      add(event.fileName.empty()
              ? QString()
              : QStringLiteral("Copia di sicurezza: ") + ToQString(event.fileName));
      break;
    case HistoryKind::ConfigurationSent:
      lines.what = ToQString(event.title);
      // One line for each changed field, in the order the event holds them.
      for (const ConfigChange& change : event.changes) {
        add(ToQString(change.key) + QStringLiteral(": ") + ToQString(change.before) +
            QStringLiteral(" → ") + ToQString(change.after));
      }
      break;
    case HistoryKind::CopyKept:
      lines.what = ToQString(event.title);
      add(ToQString(event.fileName));
      break;
  }
  return lines;
}

RegistryAssignmentsModel::RegistryAssignmentsModel(LocalTimeOf localTime, QObject* parent)
    : QAbstractTableModel(parent), localTime_(std::move(localTime)) {}

void RegistryAssignmentsModel::SetRows(std::vector<AssignmentView> rows) {
  // The rows must change between these two calls: the reset tells attached views that every index
  // they hold is void, and they ask for the counts and cells again.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int RegistryAssignmentsModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RegistryAssignmentsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant RegistryAssignmentsModel::data(const QModelIndex& index, int role) const {
  // The row is checked here because it indexes the vector below; a column out of range falls to
  // the default case. The tooltip repeats the cell's text, which helps when a column is too
  // narrow.
  if (!index.isValid() || index.row() >= rowCount() ||
      (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
    return {};
  }
  const AssignmentView& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kColPod:
      return ToQString(row.podCode);
    case kColSim:
      return ToQString(row.simNumber);
    case kColImei:
      return ToQString(row.imei);
    case kColState:
      return ToQString(AssignmentStateText(row.state));
    case kColSince:
      // In service since it was provisioned OK; until then, since its claim.
      return RegistryTimeText(row.since.value_or(row.claimed), localTime_);
    case kColBench:
      return BenchText(row.bench);
    case kColOperator:
      return ToQString(row.stationOperator);
    case kColVerdict:
      return ToQString(row.verdict);
    default:
      return {};
  }
}

QVariant RegistryAssignmentsModel::headerData(int section, Qt::Orientation orientation,
                                              int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    // Row headers and other roles keep Qt's defaults, such as row numbers counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // The titles follow the order of the Column enum. A column added there needs a title here and a
  // case in data(); without the title the array still compiles and the header stays blank.
  static const char* const kHeaders[kColumnCount] = {"POD", "SIM",   "IMEI",      "Stato",
                                                     "Dal", "Banco", "Operatore", "Esito"};
  return section >= 0 && section < kColumnCount ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

}  // namespace tavio
