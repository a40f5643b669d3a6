#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavio {

// The system errors a port can meet, in Italian for the operator (the
// system's own texts follow the machine's language, often English). Errors
// without a text of their own read "errore di sistema N"; on Windows the
// system's own text follows, which is Italian on an Italian Windows.
// UTF-8.
std::string ErrnoText(int error);
std::string Win32ErrorText(std::uint32_t error);
// The system's own text of a Win32 error or HRESULT (FormatMessage), in
// UTF-8, without the line end and the full stop it ends in; empty when the
// system has none, and always elsewhere than on Windows.
std::string SystemText(std::uint32_t error);

// A device path as the operator knows it: "COM7" for "\\.\COM7".
std::string PortDisplayName(std::string_view device);

}  // namespace tavio
