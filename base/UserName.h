#pragma once

#include <string>

namespace tavio {

// The name the operator logged in with, for reports that say who did the
// work; empty when the system does not tell.
std::wstring SystemUserName();

// The machine's own name (the host name), for records that say where the
// work was done; empty when the system does not tell.
std::wstring SystemMachineName();

}  // namespace tavio
