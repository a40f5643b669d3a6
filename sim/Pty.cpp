/*
 * Opens a pseudo-terminal pair and leaves the slave raw and the master non-blocking. A failed step
 * throws with the errno of the call that failed.
 */
#include "sim/Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

namespace tavio::sim {

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

Pty::Pty() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_.Valid()) {
    Fail("posix_openpt");
  }
  // The slave can be opened only after both calls have succeeded on the master.
  if (grantpt(master_.Get()) != 0 || unlockpt(master_.Get()) != 0) {
    Fail("grantpt/unlockpt");
  }
  char name[128];
  if (ptsname_r(master_.Get(), name, sizeof name) != 0) {
    Fail("ptsname_r");
  }
  slavePath_ = name;
  slave_.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_.Valid()) {
    Fail("open pty slave");
  }
  // Raw before anyone opens it: no echo, no CR/LF translation, no flow control.
  termios mode{};
  if (tcgetattr(slave_.Get(), &mode) != 0) {
    Fail("tcgetattr");
  }
  cfmakeraw(&mode);
  cfsetspeed(&mode, B115200);
  mode.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(slave_.Get(), TCSANOW, &mode) != 0) {
    Fail("tcsetattr");
  }
  // A full or empty terminal then gives EAGAIN, which Server.cpp answers with a wait, instead of
  // blocking where stop signals are held back.
  const int flags = fcntl(master_.Get(), F_GETFL);
  if (flags < 0 || fcntl(master_.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    Fail("fcntl O_NONBLOCK");
  }
}

}  // namespace tavio::sim
