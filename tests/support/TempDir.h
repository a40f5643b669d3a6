#pragma once

#include <filesystem>
#include <string>

namespace tavio::test {

// A fresh folder in the temporary folder ($TMPDIR), removed with everything in it at
// the end.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tavio-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tavio::test
