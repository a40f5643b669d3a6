// The operator reads system errors in Italian whatever the machine's language.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "link/SystemErrorText.h"

namespace tavio {
namespace {

TEST(SystemErrorText, UsualErrnoValuesInItalian) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOENT, "dispositivo inesistente"}, {EACCES, "permesso negato"},
      {EBUSY, "dispositivo occupato"},     {EIO, "errore di ingresso/uscita"},
      {ENOTTY, "non è una porta seriale"}, {EINVAL, "impostazione non supportata dal dispositivo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrnoText(c.error), c.text) << c.error;
  }
  EXPECT_EQ(ErrnoText(4242), "errore di sistema 4242");
}

// This table stands outside the platform switch below, so these texts have to come out the same on
// every system the tests run on; only a number without an Italian text behaves differently per
// platform.
TEST(SystemErrorText, UsualWin32ErrorsInItalian) {
  const struct {
    std::uint32_t error;
    const char* text;
  } cases[] = {
      {2, "porta inesistente"},
      {5, "accesso negato"},
      {32, "in uso da un altro programma"},
      {121, "il dispositivo non risponde"},
      {123, "nome di porta non valido"},
      {1167, "dispositivo non collegato"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Win32ErrorText(c.error), c.text) << c.error;
  }
#ifdef _WIN32
  // The system's own text follows where there is no Italian one of ours.
  const std::string other = Win32ErrorText(1450);
  // Only the start is compared, because what follows the colon is worded by Windows in the
  // machine's own language.
  EXPECT_TRUE(other.starts_with("errore di sistema 1450: ")) << other;
  EXPECT_GT(other.size(), std::string("errore di sistema 1450: ").size() + 3) << other;
  // Windows ends its message texts with a line break, which would split the operator's message if
  // it were carried over.
  EXPECT_NE(other.back(), '\n');
#else
  // Elsewhere there is no system text to add, so the result stops at the number, without a colon.
  EXPECT_EQ(Win32ErrorText(1450), "errore di sistema 1450");
#endif
}

// The "\\.\" prefix that Windows needs to open ports above COM9 is left off for display; a name
// without it comes back unchanged.
TEST(SystemErrorText, PortsAreNamedAsTheOperatorKnowsThem) {
  const struct {
    const char* device;
    const char* name;
  } cases[] = {
      {"\\\\.\\COM7", "COM7"},
      {"\\\\.\\COM32", "COM32"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM3", "COM3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortDisplayName(c.device), c.name) << c.device;
  }
}

}  // namespace
}  // namespace tavio
