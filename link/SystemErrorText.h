#pragma once

#include <cstdint>
#include <string>

namespace tavio {

// The system errors a port can meet, in Italian for the operator (the
// system's own texts follow the machine's language, often English). Errors
// without a text of their own read "errore di sistema N".
std::string ErrnoText(int error);
std::string Win32ErrorText(std::uint32_t error);

}  // namespace tavio
