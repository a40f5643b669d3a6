#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace tavio {

// "Informazioni Tavio": the device's firmware version and its SIM's phone
// number, as read by the device-information command.
class CInfo final : public QDialog {
  Q_OBJECT

 public:
  // Fills the fields: the firmware text whole, the SIM number parsed from
  // `simNumberText`, which keeps only its number field of a "+CNUM:" reply.
  CInfo(const std::wstring& firmwareVersionText, std::wstring& simNumberText);

  // Shown in static 1031.
  std::wstring m_firmware;
  // Shown in static 1032: the number, "Nessuna SIM" or "N/A".
  std::wstring m_simNumber;

 private:
  void CreateControls();
  void OnInitDialog(const std::wstring& firmwareVersionText, std::wstring& simNumberText);

  QLabel* firmwareControl_ = nullptr;
  QLabel* simNumberControl_ = nullptr;
};

}  // namespace tavio
