/*
 * Makes a randomly named folder under the system's temporary folder and deletes it with its
 * contents on destruction, so the path is good only while the object lives.
 */
#include "tests/support/TempDir.h"

#include <chrono>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavio::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  const fs::path base = fs::temp_directory_path();
  std::random_device seed;
  // The clock is mixed in so that names still differ where random_device repeats its values.
  std::mt19937_64 random(
      (static_cast<std::uint64_t>(seed()) << 32) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << prefix << "-" << std::hex << random();
    std::error_code error;
    // False when it already exists: another name then.
    if (fs::create_directory(base / name.str(), error)) {
      path_ = base / name.str();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tavio::test
