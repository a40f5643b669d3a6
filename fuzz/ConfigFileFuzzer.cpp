// A configuration file of any bytes, opened as the Open command does.
// Properties: a refused file changes nothing in the document; an accepted one
// gives the record that its text gives, and the bytes that Save writes for it
// read back as the same record; any text reads as its CR CR LF form does.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/ConfigDocument.h"
#include "config/ConfigFile.h"
#include "config/ConfigText.h"
#include "fuzz/FuzzCheck.h"

namespace {

// One private folder per fuzzing process, removed at exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavio-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& Scratch() {
  static ScratchFolder folder;
  return folder.Path();
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::abort();
  }
}

tavio::ConfigData Parse(std::string_view text) {
  static tavio::ConfigText buffer;
  tavio::ConfigData data;
  FUZZ_CHECK(buffer.Assign(text));
  tavio::ParseConfigText(buffer, data);
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::filesystem::path file = Scratch() / "input.txt";
  WriteBytes(file, input);

  // Text and file forms agree: writing a text and reading the file back keeps
  // every line apart and every byte of every line.
  const std::string text = tavio::FileBytesToConfigText(input);
  if (text.size() <= tavio::kMaxConfigTextSize && text.find('\0') == std::string::npos) {
    const std::string fileForm = tavio::ConfigTextToFileBytes(text);
    FUZZ_CHECK(Parse(tavio::FileBytesToConfigText(fileForm)) == Parse(text));
  }

  tavio::ConfigDocument document;
  document.New();
  const tavio::ConfigData before = document.Data;
  const auto openError = document.Open(file);
  if (openError) {
    FUZZ_CHECK(!openError->empty());
    FUZZ_CHECK(document.Data == before);
    FUZZ_CHECK(!document.HasFileName());
    FUZZ_CHECK(document.Name() == L"Nuovo");
    return 0;
  }
  FUZZ_CHECK(document.HasFileName());
  FUZZ_CHECK(document.Data == Parse(document.Text.Text()));

  // Saved, the file reads back as the same record. (The bytes that Save
  // writes, without the atomic write's flush to disk, which would leave the
  // fuzzer a few runs a second.)
  static tavio::ConfigText saved;
  if (tavio::FormatConfigText(document.Data, saved)) {
    const std::string savedBytes = tavio::ConfigTextToFileBytes(saved.Text());
    FUZZ_CHECK(Parse(tavio::FileBytesToConfigText(savedBytes)) == document.Data);
  }
  return 0;
}
