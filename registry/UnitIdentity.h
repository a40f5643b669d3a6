#pragma once

#include <string>

#include "base/ModuleIdentity.h"

namespace tavio {

// What a unit is known by in the registry: its SIM's number (in
// international form, InternationalPhoneNumber) and, when the module told
// them, its IMEI and its SIM's IMSI, with the firmware version it runs.
// The texts are the replies as read; the registry keeps only what they prove
// (ImeiOf, ImsiOf in base/ModuleIdentity.h).
struct UnitIdentity {
  std::wstring simNumber;
  std::wstring imeiReply;  // empty: not asked
  std::wstring imsiReply;  // empty: not asked
  std::wstring firmwareVersion;
};

}  // namespace tavio
