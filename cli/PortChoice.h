#pragma once

#include <optional>
#include <ostream>
#include <string_view>

namespace tavio::cli {

// --port auto: the one port whose device answers in script mode (the port
// finder's search). When none or several do, says so on `err` with every
// port's answer (as `ports --probe`), `command` first, and gives nothing.
std::optional<int> FindDevicePort(std::string_view command, std::ostream& err);

// When the adapter last used with the stored port is now on another COM
// number, says so on `err`; the tool does not switch by itself.
void TellWhereTheAdapterWent(int storedPort, std::ostream& err);

}  // namespace tavio::cli
