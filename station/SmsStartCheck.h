#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "station/UnitQueue.h"

namespace tavio {

// Before a station with "Prova SMS" starts: each unit answers only the
// callers of its row ("numeri"), so the modem's own number must be among
// them, or the unit would ignore the status command. The tool never adds
// it by itself.

// The spreadsheet rows still to provision (not Skipped) whose callers lack
// `modemNumber`, compared as numbers; in the file's order.
std::vector<int> RowsWithoutModemCaller(const UnitQueue& queue, std::wstring_view modemNumber);

// Why the station does not start, naming those rows, in Italian; empty when
// every row has the modem among its callers.
std::wstring ModemCallerRefusal(const UnitQueue& queue, std::wstring_view modemNumber);

}  // namespace tavio
