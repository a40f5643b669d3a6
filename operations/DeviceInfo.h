#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "operations/DeviceSession.h"

namespace tavio {

// Reads the firmware version and the SIM's phone number and shows them in the
// information dialog.
Outcome OnDeviceInfo(DeviceSession& session);

// What the reply to "numero\r" gives the information dialog.
struct SimNumberParse {
  std::wstring simNumber;  // the text the dialog shows
  // The second comma-separated field of a "+CNUM:" reply: the dialog keeps it
  // in place of the whole reply.
  std::optional<std::wstring> numberField;
};
SimNumberParse ParseSimNumber(std::wstring_view reply);

// The two texts of the information dialog, as it fills them on opening;
// `simNumberText` is narrowed to its number field as ParseSimNumber says.
struct InfoDialogFields {
  std::wstring m_firmware;
  std::wstring m_simNumber;
};
InfoDialogFields OpenInfoDialog(const std::wstring& firmwareVersionText,
                                std::wstring& simNumberText);

}  // namespace tavio
