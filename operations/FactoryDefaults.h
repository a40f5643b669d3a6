#pragma once

#include "operations/DeviceSession.h"

namespace tavio {

// Asks for confirmation, then tells the device to restore its factory configuration.
Outcome OnFactoryDefaults(DeviceSession& session);

}  // namespace tavio
