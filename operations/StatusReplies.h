#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio {

// Parsers of the test-mode replies. Each gives the texts the test-mode dialog
// shows; a reply without its marker gives the "not available" texts.

// The integer value of a token: leading white space, an optional sign, the
// decimal digits up to the first other character; 0 when there are none.
int TokenValue(std::wstring_view token);

// Reply to "check\r", e.g. "Input=1 - Output=0": "ALTO"/"BASSO" and
// "PRESENTE"/"ASSENTE", or "N/A".
struct IoStatus {
  std::wstring input;
  std::wstring output;
};
IoStatus ParseIoStatus(std::wstring_view reply);

// Reply to "cops\r": the first quoted field after "+COPS:", trimmed, or "Nessuna rete".
std::wstring ParseOperatorName(std::wstring_view reply);

// The two values of a "+CSQ:" reply as the device gave them: rssi read as
// the signal text reads it, ber when a number follows it.
struct SignalQuality {
  std::optional<int> rssi;  // absent without "+CSQ:" and a value after it
  std::optional<int> ber;   // absent without a number after the rssi
};
SignalQuality ParseSignalQuality(std::wstring_view reply);

// Reply to "csq\r": the signal text of the "+CSQ:" value, or " N/A".
std::wstring ParseSignalLevel(std::wstring_view reply);

// The level in dBm of a "+CSQ:" value n from 0 to 31; absent for any other n.
std::optional<int> SignalDbm(int n);

// The signal text of a "+CSQ:" value n: " <dBm> dBm - " and 0 to 5 marks for
// n from 0 to 31, " N/A" for any other n.
std::wstring SignalText(int n);

}  // namespace tavio
