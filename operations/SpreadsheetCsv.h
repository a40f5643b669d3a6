#pragma once

#include <span>
#include <string>

#include "base/CsvText.h"
#include "operations/StatusCsv.h"

namespace tavio {

// The readings for a spreadsheet set to Italian, as the desktop's "Salva CSV
// ..." writes them (`status --csv` keeps the plain comma form of StatusCsv.h
// for scripts):
//
// - a UTF-8 byte-order mark, so that accented letters are read as such;
// - ";" between fields, the list separator of an Italian spreadsheet; a field
//   with ";", a quote or a line break is quoted with its quotes doubled;
// - the texts under CsvLine's formula rule (CsvText.h), so that they stay text;
// - the columns "ora UTC;ora locale;ingresso;uscita;gestore;rssi;ber;dBm": the
//   UTC time as in StatusCsv.h, the local time as "dd/mm/yyyy hh:mm:ss", which
//   an Italian spreadsheet reads as a date and time; absent values empty;
// - every line ended by CR LF.

std::string SpreadsheetCsvHeader();
std::string FormatSpreadsheetCsvLine(const StatusReading& reading,
                                     const LocalTimeOf& localTime = SystemLocalTime);
// The mark, the header and every reading.
std::string FormatSpreadsheetCsv(std::span<const StatusReading> readings,
                                 const LocalTimeOf& localTime = SystemLocalTime);

}  // namespace tavio
