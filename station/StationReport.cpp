#include "station/StationReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/CodePage.h"
#include "base/CsvRecords.h"
#include "base/CsvText.h"
#include "base/PathText.h"
#include "operations/OperationJournal.h"
#include "operations/SafetyNet.h"

namespace tavio {
namespace {

constexpr std::array<std::string_view, 19> kColumns = {"ora locale",
                                                       "ora UTC",
                                                       "porta",
                                                       "riga",
                                                       "codice POD",
                                                       "numero SIM",
                                                       "versione firmware",
                                                       "copia di sicurezza",
                                                       "campi cambiati",
                                                       "rilettura",
                                                       "gestore",
                                                       "CSQ min",
                                                       "CSQ medio",
                                                       "CSQ max",
                                                       "dBm min",
                                                       "dBm medio",
                                                       "dBm max",
                                                       "esito",
                                                       "secondi"};

constexpr CsvForm kReportForm{
    .separator = ';', .quoteEveryField = false, .lineBreaksAsBlanks = true};

constexpr std::size_t kPodColumn = 4;
constexpr std::size_t kVerdictColumn = 17;

std::string Decimal(const std::optional<double>& value) {
  return value ? ItalianDecimal(*value) : std::string();
}

}  // namespace

std::string ItalianDecimal(double value) {
  std::array<char, 64> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.1f", value);
  std::string result(text.data(), static_cast<std::size_t>(std::max(length, 0)));
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

std::filesystem::path UnitReportFileName(const UnitRecord& record, const LocalTimeOf& localTime) {
  std::wstring name = BackupFileName(record.podCode, record.ended, localTime);
  name.resize(name.size() - std::wstring_view(L".txt").size());
  return std::filesystem::path(name + L".pdf");
}

std::string StationReportHeader() {
  CsvLine header(kReportForm);
  for (const std::string_view name : kColumns) {
    header.Field(name);
  }
  return header.Line();
}

std::string FormatStationReportLine(const UnitRecord& record, const LocalTimeOf& localTime) {
  CsvLine line(kReportForm);
  line.Field(LocalTimeText(record.ended, kJournalLocalTime, localTime));
  line.Field(IsoUtcTime(record.ended));
  line.Text(record.port);
  line.Number(record.row > 0 ? std::optional<int>(record.row) : std::nullopt);
  line.Text(record.podCode);
  line.Text(record.simNumber);
  line.Text(record.firmwareVersion);
  line.Text(PathToWide(record.backupFile.filename()));
  std::wstring changed;
  for (const FieldDifference& difference : record.changed) {
    changed += (changed.empty() ? L"" : L", ") + Utf8ToWide(difference.key);
  }
  line.Text(changed);
  line.Text(record.readBack);
  const SignalFigures none;
  const SignalFigures& signal = record.signal ? *record.signal : none;
  line.Text(signal.operatorName);
  line.Number(signal.csqMin).Field(Decimal(signal.csqMean)).Number(signal.csqMax);
  line.Number(signal.dbmMin).Field(Decimal(signal.dbmMean)).Number(signal.dbmMax);
  line.Text(record.verdict);
  line.Field(ItalianDecimal(record.Seconds()));
  return line.Line();
}

bool AppendStationReport(const std::filesystem::path& file, const UnitRecord& record) {
  return AppendCsvLines(file, StationReportHeader(), [&record](std::optional<char>) {
    return FormatStationReportLine(record) + std::string(kCsvLineEnd);
  });
}

std::set<std::wstring> ReadProvisionedPods(std::string_view reportBytes) {
  if (reportBytes.starts_with(kUtf8ByteOrderMark)) {
    reportBytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  const std::wstring text = Utf8ToWide(reportBytes);
  CsvRecords records(text, L';');
  CsvRecord header;
  std::set<std::wstring> pods;
  if (!records.Next(header) || header.cells.size() <= kVerdictColumn ||
      header.cells[kPodColumn] != L"codice POD" || header.cells[kVerdictColumn] != L"esito") {
    return pods;
  }
  CsvRecord line;
  while (records.Next(line)) {
    if (line.openQuoteCell || line.cells.size() <= kVerdictColumn) {
      continue;
    }
    std::wstring pod = CsvTextValue(line.cells[kPodColumn]);
    if (line.cells[kVerdictColumn] == L"OK" && !pod.empty()) {
      pods.insert(std::move(pod));
    }
  }
  return pods;
}

std::set<std::wstring> LoadProvisionedPods(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return {};
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadProvisionedPods(bytes);
}

}  // namespace tavio
