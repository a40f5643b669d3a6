#include "link/SystemErrorText.h"

#include <cerrno>

#include "base/CodePage.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tavio {

std::string SystemText([[maybe_unused]] std::uint32_t error) {
#ifdef _WIN32
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer to memory it allocates itself,
  // hence the cast of the pointer's address and the LocalFree below. Inserts stay unexpanded
  // because no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When the system has no text, buffer stays null and length is 0, so the result is empty.
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  // Trims any mix of these characters from the end: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return WideToUtf8(text);
#else
  return {};
#endif
}

std::string PortDisplayName(std::string_view device) {
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  // The prefix is four characters long; a path without it, such as "/dev/ttyUSB0", comes back
  // unchanged.
  if (device.starts_with(kDevicePrefix)) {
    device.remove_prefix(kDevicePrefix.size());
  }
  return std::string(device);
}

std::string ErrnoText(int error) {
  // Names that share a value on some platform, as EAGAIN and EWOULDBLOCK do on Linux, cannot both
  // be case labels here.
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return "dispositivo inesistente";
    case ENOTDIR:
      return "percorso non valido";
    case EACCES:
    case EPERM:
      return "permesso negato";
    case EBUSY:
      return "dispositivo occupato";
    case EIO:
      return "errore di ingresso/uscita";
    case ENOTTY:
      return "non è una porta seriale";
    case EINVAL:
      return "impostazione non supportata dal dispositivo";
    case EMFILE:
    case ENFILE:
      return "troppi file aperti";
    case ENOMEM:
      return "memoria insufficiente";
    case EAGAIN:
      return "risorsa temporaneamente non disponibile";
    case EROFS:
      return "dispositivo in sola lettura";
    case EISDIR:
      return "è una cartella, non un dispositivo";
    case ELOOP:
      return "troppi collegamenti simbolici";
    case ENAMETOOLONG:
      return "nome troppo lungo";
    default:
      return "errore di sistema " + std::to_string(error);
  }
}

std::string Win32ErrorText(std::uint32_t error) {
  // The values of the Win32 ERROR_* constants, so that the texts can be
  // checked on any platform.
  switch (error) {
    case 2:  // ERROR_FILE_NOT_FOUND
    case 3:  // ERROR_PATH_NOT_FOUND
      return "porta inesistente";
    case 5:  // ERROR_ACCESS_DENIED
      return "accesso negato";
    case 6:  // ERROR_INVALID_HANDLE
      return "porta non valida";
    case 21:  // ERROR_NOT_READY
      return "dispositivo non pronto";
    case 31:  // ERROR_GEN_FAILURE
      return "il dispositivo non funziona";
    case 32:  // ERROR_SHARING_VIOLATION
      return "in uso da un altro programma";
    case 87:  // ERROR_INVALID_PARAMETER
      return "impostazione non supportata dal dispositivo";
    case 121:  // ERROR_SEM_TIMEOUT
      return "il dispositivo non risponde";
    case 123:  // ERROR_INVALID_NAME
      return "nome di porta non valido";
    case 995:  // ERROR_OPERATION_ABORTED
      return "operazione interrotta";
    case 1117:  // ERROR_IO_DEVICE
      return "errore di ingresso/uscita";
    case 1167:  // ERROR_DEVICE_NOT_CONNECTED
      return "dispositivo non collegato";
    default: {
      std::string text = "errore di sistema " + std::to_string(error);
      if (const std::string system = SystemText(error); !system.empty()) {
        text += ": " + system;
      }
      return text;
    }
  }
}

}  // namespace tavio
