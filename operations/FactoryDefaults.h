#pragma once

#include <string_view>

#include "operations/DeviceSession.h"

namespace tavio {

// The confirmation asked first (Question::FactoryDefaults).
inline constexpr std::wstring_view kFactoryDefaultsQuestion =
    L"Vuoi davvero ripristinare la configurazione di fabbrica?";

// Asks for confirmation, then tells the device to restore its factory configuration.
Outcome OnFactoryDefaults(DeviceSession& session);

}  // namespace tavio
