#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "link/SerialLink.h"
#include "tests/support/LinkCalls.h"
#include "tests/support/SimProcess.h"

namespace tavio::test {

// A simulator started with `simArgs` and a serial link open on its device.
struct SimSession {
  explicit SimSession(std::vector<std::string> simArgs = {}) : sim(std::move(simArgs)) {
    EXPECT_NE(link.OpenDevice(sim.DevicePath()), 0) << link.LastError();
  }
  SimProcess sim;
  SerialLink link;
  LinkCalls calls{link};
};

}  // namespace tavio::test
