// The Win32 serial backend: CreateFileW on "\\.\COMk", DCB, COMMTIMEOUTS.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "link/SerialPort.h"
#include "link/SystemErrorText.h"

namespace tavio {

namespace {

// Device paths are ASCII ("\\.\COM7").
std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

DWORD MillisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // COMMTIMEOUTS treats MAXDWORD specially; stay below it.
  return static_cast<DWORD>(std::clamp<long long>(left.count() + 1, 1, MAXDWORD - 1));
}

bool PastDeadline(Deadline deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

HANDLE OpenExclusive(const std::string& device) {
  return ::CreateFileW(Widen(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// The errors of a port that exists: held by someone, or (the last two) an
// adapter that fails or does not answer. The scan lists all four.
bool MeansPresent(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE ||
         error == ERROR_SHARING_VIOLATION || error == ERROR_SEM_TIMEOUT;
}

// Of those, the ones that mean another program holds the port.
bool MeansInUse(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// What the port's state gives once its adapter is gone. Other refusals (a
// driver without the call) leave a quiet line a time-out.
bool MeansDeviceGone(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ||
         error == ERROR_BAD_COMMAND || error == ERROR_GEN_FAILURE ||
         error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_DEVICE_REMOVED;
}

class Win32SerialPort final : public SerialPort {
 public:
  ~Win32SerialPort() override { Close(); }

  OpenResult Open(const std::string& device, std::uint32_t baud) override {
    Close();
    lostError_ = 0;
    const std::string name = PortDisplayName(device);
    HANDLE handle = OpenExclusive(device);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (MeansInUse(error)) {
        return {OpenStatus::kBusy, name + ": in uso da un altro programma"};
      }
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return {OpenStatus::kAbsent, name + ": porta inesistente"};
      }
      return {OpenStatus::kFailed, name + ": impossibile aprire (" + Win32ErrorText(error) + ")"};
    }
    handle_ = handle;
    ::SetupComm(handle_, 65536, 65536);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle_, &dcb)) {
      const DWORD error = ::GetLastError();
      Close();
      return {OpenStatus::kFailed,
              name + ": non è una porta seriale (" + Win32ErrorText(error) + ")"};
    }
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(handle_, &dcb)) {
      const DWORD error = ::GetLastError();
      Close();
      return {OpenStatus::kFailed, name + ": impossibile impostare " + std::to_string(baud) +
                                       " baud 8N1 (" + Win32ErrorText(error) + ")"};
    }
    ::PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    return {OpenStatus::kOpened, {}};
  }

  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
  }

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

  PortIoStatus WriteAll(std::span<const char> bytes, Deadline deadline) override {
    while (!bytes.empty()) {
      if (!IsOpen()) {
        return PortIoStatus::kLost;
      }
      if (PastDeadline(deadline)) {
        return PortIoStatus::kTimedOut;
      }
      COMMTIMEOUTS timeouts{};
      timeouts.WriteTotalTimeoutConstant = MillisecondsLeft(deadline);
      ::SetCommTimeouts(handle_, &timeouts);
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 16));
      if (!::WriteFile(handle_, bytes.data(), size, &written, nullptr)) {
        return Lost(::GetLastError());
      }
      bytes = bytes.subspan(written);
    }
    return PortIoStatus::kDone;
  }

  PortIoStatus ReadSome(std::span<char> into, Deadline deadline, std::size_t& got) override {
    got = 0;
    while (true) {
      if (!IsOpen()) {
        return PortIoStatus::kLost;
      }
      // Wait up to the time left for the first byte, then return once the
      // line has been quiet for a millisecond. (The documented "return at
      // the first byte" setting, MAXDWORD/MAXDWORD/constant, makes Wine wait
      // out the whole constant, so every reply would cost its time-out.)
      COMMTIMEOUTS timeouts{};
      timeouts.ReadIntervalTimeout = 1;
      timeouts.ReadTotalTimeoutMultiplier = 0;
      timeouts.ReadTotalTimeoutConstant = MillisecondsLeft(deadline);
      ::SetCommTimeouts(handle_, &timeouts);
      DWORD read = 0;
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1 << 16));
      if (!::ReadFile(handle_, into.data(), size, &read, nullptr)) {
        return Lost(::GetLastError());  // unplugged adapter, removed device
      }
      if (read > 0) {
        got = read;
        return PortIoStatus::kDone;
      }
      if (PastDeadline(deadline)) {
        // Some drivers answer every read of a removed adapter with nothing
        // instead of an error; the port's state tells the two apart.
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(handle_, &errors, &status)) {
          if (const DWORD error = ::GetLastError(); MeansDeviceGone(error)) {
            return Lost(error);
          }
        }
        return PortIoStatus::kTimedOut;
      }
    }
  }

  std::string LostReason() const override {
    return lostError_ == 0 ? std::string() : Win32ErrorText(lostError_);
  }

  void DiscardInput() override {
    if (IsOpen()) {
      ::PurgeComm(handle_, PURGE_RXCLEAR | PURGE_RXABORT);
    }
  }

 private:
  PortIoStatus Lost(DWORD error) {
    lostError_ = error;
    return PortIoStatus::kLost;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  // Why the last read or write found the port gone, for the message and the trace.
  DWORD lostError_ = 0;
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialPort() {
  return std::make_unique<Win32SerialPort>();
}

// Opened, or held (busy) when it fails with one of the four errors of a port
// that exists but is held; otherwise absent.
OpenStatus TryOpenSerialDevice(const std::string& device) {
  HANDLE handle = OpenExclusive(device);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return OpenStatus::kOpened;
  }
  return MeansPresent(::GetLastError()) ? OpenStatus::kBusy : OpenStatus::kAbsent;
}

}  // namespace tavio

#endif  // _WIN32
