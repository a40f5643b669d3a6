#include "station/SmsStartCheck.h"

#include "sms/SmsStatusCheck.h"

namespace tavio {

std::vector<int> RowsWithoutModemCaller(const UnitQueue& queue, std::wstring_view modemNumber) {
  std::vector<int> rows;
  const std::vector<RowStatus> statuses = queue.Statuses();
  for (std::size_t i = 0; i < queue.Size(); ++i) {
    if (statuses[i].state == RowState::Skipped) {
      continue;  // provisioned in an earlier run: no unit of it comes again
    }
    if (!CallersInclude(queue.Row(i).config.Callers, modemNumber)) {
      rows.push_back(queue.Row(i).row);
    }
  }
  return rows;
}

std::wstring ModemCallerRefusal(const UnitQueue& queue, std::wstring_view modemNumber) {
  const std::vector<int> rows = RowsWithoutModemCaller(queue, modemNumber);
  if (rows.empty()) {
    return {};
  }
  std::wstring list;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    list += (i == 0 ? L"" : i + 1 == rows.size() ? L" e " : L", ") + std::to_wstring(rows[i]);
  }
  const bool one = rows.size() == 1;
  return L"Il numero del modem " + std::wstring(modemNumber) +
         L" non è tra i chiamanti abilitati (numeri) " + (one ? L"della riga " : L"delle righe ") +
         list + (one ? L": il Tavio ignorerebbe" : L": i Tavio ignorerebbero") +
         L" il comando della prova SMS";
}

}  // namespace tavio
