#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tavio::testing_support {

// A fresh empty folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    // Random numbers in the name keep tests that run at the same time out of each other's folders.
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tavio-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Names of everything in the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps line ends as given; text mode on Windows would turn each LF into CR LF. The
  // parent folder has to exist.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The text FormatConfigText writes for a record of the default values with
// `pod` and `callers` (";" between numbers): what a unit holds, in tests of
// every front end.
inline std::string UnitConfigText(std::string_view pod, std::string_view callers) {
  return "codice POD =" + std::string(pod) + "\r\n" + "numeri =" + std::string(callers) +
         "\r\n"
         "stato =1\r\n"
         "case =1\r\n"
         "comando distacco =DISTACCO utenza $POD\r\n"
         "comando ripristino =RIPRISTINO utenza $POD\r\n"
         "comando stato =utenza $POD stato Input - Output\r\n"
         "comando reset =RESET utenza $POD\r\n"
         "risposta distacco =utenza $POD distaccata - Input=$IN - Output=$OUT\r\n"
         "risposta ripristino =utenza $POD ripristinata - Input=$IN - Output=$OUT\r\n"
         "risposta stato =utenza $POD stato - Input=$IN - Output=$OUT\r\n"
         "risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT\r\n";
}

// The text FormatConfigText writes for the default record.
inline const std::string kDefaultConfigText = UnitConfigText("", "");

// The search goes on after the inserted text, so replacing CR LF by two CR LF pairs ends. `from`
// must not be empty, as it would be found at each position without end.
inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace tavio::testing_support
