#pragma once

#include <string>

namespace tavio {

// The name the operator logged in with, for reports that say who did the
// work; empty when the system does not tell.
std::wstring SystemUserName();

}  // namespace tavio
