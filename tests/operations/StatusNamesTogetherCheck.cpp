// The port's transfer status (link/) and the device's input and output
// (operations/) are two things under two names: a source that sees both
// headers compiles, which this one checks by being built.
#include <type_traits>

#include "link/SerialPort.h"
#include "operations/StatusReplies.h"

namespace tavio {

static_assert(std::is_enum_v<PortIoStatus>);
static_assert(std::is_same_v<decltype(ParseIoStatus(L"")), IoStatus>);

}  // namespace tavio
