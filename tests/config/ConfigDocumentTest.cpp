/*
 * Drives ConfigDocument through real files in a temporary folder and checks its record, its text,
 * its file name and the exact bytes on disk. Expected contents are derived from the one default
 * text by replacing line ends or values, so a change to the defaults carries through. Tests of
 * failure take a snapshot or read the file first, make the operation fail by bad input or an
 * injected write fault, and compare afterwards. An operation that succeeds returns no message.
 */
#include "config/ConfigDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/AtomicFile.h"
#include "base/PathText.h"
#include "tests/config/TempFolder.h"

namespace tavio {
namespace {

using testing_support::kDefaultConfigText;
using testing_support::ReadBytes;
using testing_support::ReplaceAll;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The text ends its lines with CR LF and writing turns each LF into CR LF, so on disk a line ends
// with CR CR LF.
const std::string kDefaultFile = ReplaceAll(kDefaultConfigText, "\r\n", "\r\r\n");

ConfigData Defaults() {
  ConfigData data;
  SetDefaults(data);
  return data;
}

std::wstring Wide(const std::filesystem::path& path) {
  return PathToWide(path);
}

// Everything a failed operation must leave as it was.
struct Snapshot {
  ConfigData data;
  std::string text;
  std::filesystem::path fileName;
  std::wstring name;

  // Holds copies, so that later changes to the document cannot reach the snapshot.
  explicit Snapshot(const ConfigDocument& document)
      : data(document.Data),
        text(document.Text.Text()),
        fileName(document.CurrentFileName()),
        name(document.Name()) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class ConfigDocumentTest : public testing::Test {
 protected:
  // Opens a file holding the defaults but a POD code, so that a later change shows.
  void OpenKnownFile() {
    WriteBytes(known_, ReplaceAll(kDefaultFile, "codice POD =", "codice POD =IT001E"));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(document_->Open(known_), std::nullopt);
  }

  TempFolder folder_;
  // Uses folder_, so it must be declared after it.
  const std::filesystem::path known_ = folder_ / "known.txt";
  std::unique_ptr<ConfigDocument> document_ = std::make_unique<ConfigDocument>();
};

// A file is opened first so that New has a record, a text and a name to clear.
TEST_F(ConfigDocumentTest, NewGivesDefaultsAndNoFile) {
  OpenKnownFile();
  document_->New();
  EXPECT_EQ(document_->Data, Defaults());
  EXPECT_FALSE(document_->HasFileName());
  EXPECT_EQ(document_->Name(), L"Nuovo");
  EXPECT_EQ(document_->Title(L"Tavio"), L"Nuovo - Tavio");
}

TEST_F(ConfigDocumentTest, NewThenSaveAsThenOpenRestoresTheDefaults) {
  document_->New();
  const auto file = folder_ / "impianto.txt";
  ASSERT_EQ(document_->SaveAs(file), std::nullopt);
  EXPECT_EQ(ReadBytes(file), kDefaultFile);
  EXPECT_EQ(document_->Title(L"Tavio"), L"impianto - Tavio");
  EXPECT_EQ(document_->CurrentFileName(), file);

  // A second document can get the values only from the file, not from what the first one still
  // holds.
  auto other = std::make_unique<ConfigDocument>();
  ASSERT_EQ(other->Open(file), std::nullopt);
  EXPECT_EQ(other->Data, Defaults());
  EXPECT_EQ(other->Name(), L"impianto");
  EXPECT_EQ(other->CurrentFileName(), file);
}

TEST_F(ConfigDocumentTest, OpenAcceptsEveryLineEnd) {
  for (const std::string_view lineEnd : {"\r\r\n", "\r\n", "\n"}) {
    const auto file = folder_ / "ends.txt";
    WriteBytes(file, ReplaceAll(kDefaultConfigText, "\r\n", lineEnd));
    // Empties the record, so that a pass cannot succeed on values left by the pass before.
    document_->Data = ConfigData{};
    EXPECT_EQ(document_->Open(file), std::nullopt) << testing::PrintToString(lineEnd);
    EXPECT_EQ(document_->Data, Defaults());
  }
}

TEST_F(ConfigDocumentTest, FailedOpenChangesNothing) {
  OpenKnownFile();
  // The edit is in Data only, not yet in Text or in the file, so a failed Open that reloaded
  // anything would show.
  document_->Data.Callers = L"333";  // edited after the Open
  const Snapshot before(*document_);

  const auto missing = folder_ / "missing.txt";
  const auto withoutReset = folder_ / "noreset.txt";
  // Cuts the text just before its last key. The missing field is number 10, the number in the
  // message expected below.
  WriteBytes(withoutReset, kDefaultFile.substr(0, kDefaultFile.rfind("risposta reset =")));
  const auto tooLarge = folder_ / "big.txt";
  // 70000 more bytes go beyond the 65535 bytes of text that can be read.
  WriteBytes(tooLarge, kDefaultFile + std::string(70000, 'x'));

  const struct {
    std::filesystem::path file;
    std::wstring message;
  } cases[] = {
      {missing, L"Errore nell'apertura del file <" + Wide(missing) + L">"},
      {folder_.Path(), L"Errore nell'apertura del file <" + Wide(folder_.Path()) + L">"},
      {withoutReset, L"Errore <10> nei dati del file <" + Wide(withoutReset) + L">"},
      {tooLarge, L"File di configurazione troppo grande <" + Wide(tooLarge) + L">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(document_->Open(c.file), c.message);
    EXPECT_TRUE(Snapshot(*document_) == before) << c.file;
  }
  // Save still goes to the file opened last with success.
  EXPECT_EQ(document_->Save(), std::nullopt);
  // The edited callers reach known.txt, so none of the refused paths became the current file.
  EXPECT_NE(ReadBytes(known_).find("numeri =333\r\r\n"), std::string::npos);
}

TEST_F(ConfigDocumentTest, MessagesNameTheFullPath) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is set back before anything is
  // checked. The folder "sub" does not exist: the message must drop "sub/.." from the path without
  // looking it up on disk.
  std::filesystem::current_path(folder_.Path());
  const auto message = document_->Open("sub/../x.txt");
  std::filesystem::current_path(previous);
  EXPECT_EQ(message, L"Errore nell'apertura del file <" +
                         Wide(std::filesystem::canonical(folder_.Path()) / "x.txt") + L">");
}

TEST_F(ConfigDocumentTest, ShorterFileAfterALongerOneLeavesOnlyItsText) {
  const auto longer = folder_ / "long.txt";
  // The tail of z is a line without a key, which the reader ignores, so this file opens without an
  // error.
  WriteBytes(longer, kDefaultFile + std::string(5000, 'z'));
  ASSERT_EQ(document_->Open(longer), std::nullopt);
  OpenKnownFile();
  // Open leaves one CR for each line end. A rest of the longer text would show as z after the last
  // line.
  EXPECT_EQ(document_->Text.Text(), ReplaceAll(ReplaceAll(kDefaultConfigText, "\r\n", "\r"),
                                               "codice POD =", "codice POD =IT001E"));
}

TEST_F(ConfigDocumentTest, SaveWritesTheCurrentFile) {
  OpenKnownFile();
  document_->Data.PodCode = L"IT002";
  EXPECT_EQ(document_->Save(), std::nullopt);
  EXPECT_EQ(ReadBytes(known_), ReplaceAll(kDefaultFile, "codice POD =", "codice POD =IT002"));
  EXPECT_EQ(document_->Name(), L"known");
}

TEST_F(ConfigDocumentTest, SaveAfterNewNeedsAName) {
  OpenKnownFile();
  document_->New();
  EXPECT_FALSE(document_->HasFileName());
  // New has dropped the file name, so Save must return a message and not write to known.txt, whose
  // old POD code is checked next.
  EXPECT_TRUE(document_->Save().has_value());
  EXPECT_NE(ReadBytes(known_).find("IT001E"), std::string::npos);
}

TEST_F(ConfigDocumentTest, FailedSaveAsKeepsTheOldFileNameAndTitle) {
  OpenKnownFile();
  const auto target = folder_ / "target.txt";
  WriteBytes(target, "previous");
  const Snapshot before(*document_);
  {
    // The file would have 499 bytes: 493 of defaults and the 6 of IT001E. A limit of 200 stops it
    // in the middle. The braces end the fault before the next SaveAs, which has to fail because of
    // its folder alone.
    const ScopedWriteFailure failure(200);  // the disk fills up part-way
    EXPECT_EQ(document_->SaveAs(target),
              L"Errore nella creazione del file <" + Wide(target) + L">");
  }
  EXPECT_EQ(ReadBytes(target), "previous");
  EXPECT_EQ(document_->CurrentFileName(), before.fileName);
  EXPECT_EQ(document_->Name(), before.name);

  const auto inMissingFolder = folder_ / "none" / "x.txt";
  EXPECT_EQ(document_->SaveAs(inMissingFolder),
            L"Errore nella creazione del file <" + Wide(inMissingFolder) + L">");
  EXPECT_EQ(document_->CurrentFileName(), before.fileName);
  EXPECT_EQ(folder_.Entries().size(), 2u);  // known.txt, target.txt: no temporary files
}

TEST_F(ConfigDocumentTest, FailedSaveKeepsTheOldFile) {
  OpenKnownFile();
  const std::string before = ReadBytes(known_);
  document_->Data.PodCode = L"IT002";
  {
    const ScopedWriteFailure failure(10);
    EXPECT_EQ(document_->Save(), L"Errore nella creazione del file <" + Wide(known_) + L">");
  }
  EXPECT_EQ(ReadBytes(known_), before);
}

TEST_F(ConfigDocumentTest, ConfigurationTooLongForTheTextIsNotWritten) {
  OpenKnownFile();
  const std::string before = ReadBytes(known_);
  const std::string textBefore(document_->Text.Text());
  // The value alone is longer than the whole text may be. Formatting is refused before the file is
  // touched, and the text formatted earlier stays.
  document_->Data.StatusReply = std::wstring(70000, L'r');
  EXPECT_EQ(document_->Save(),
            L"Dati di configurazione troppo lunghi per il file <" + Wide(known_) + L">");
  EXPECT_EQ(ReadBytes(known_), before);
  EXPECT_EQ(document_->Text.Text(), textBefore);

  const auto other = folder_ / "other.txt";
  EXPECT_TRUE(document_->SaveAs(other).has_value());
  // A refused SaveAs must not even leave an empty file under the new name.
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(document_->Name(), L"known");
}

TEST_F(ConfigDocumentTest, AccentedLettersRoundTripByteForByte) {
  // The bytes are Windows-1252: E0 is à, C8 is È and 80 is the euro sign. 81 and 9D have no
  // character there, yet must come back unchanged, so a conversion that puts a replacement
  // character in their place would fail here.
  const std::string original =
      ReplaceAll(ReplaceAll(kDefaultFile, "codice POD =", "codice POD =Citt\xE0 \xC8 \x80"),
                 "DISTACCO", "DISTACCO perch\xE9 \x81\x9D");
  const auto file = folder_ / "accenti.txt";
  WriteBytes(file, original);
  ASSERT_EQ(document_->Open(file), std::nullopt);
  EXPECT_EQ(document_->Data.PodCode, L"Citt\u00E0 \u00C8 \u20AC");
  const auto copy = folder_ / "copia.txt";
  ASSERT_EQ(document_->SaveAs(copy), std::nullopt);
  EXPECT_EQ(ReadBytes(copy), original);
}

// A text the registry kept (a send, a copy) opens as File > Apri copia di
// sicurezza opens a file: a new configuration, never saved over anything.
TEST_F(ConfigDocumentTest, TextOpensAsANewConfigurationAndARefusedOneChangesNothing) {
  OpenKnownFile();
  const std::string text =
      ReplaceAll(ReplaceAll(kDefaultFile, "codice POD =", "codice POD =IT001E00000001"),
                 "numeri =", "numeri =3479876543");
  ASSERT_EQ(document_->OpenTextAsNew(text, L"IT001E00000001 del 14/12/2026 23:15:03"),
            std::nullopt);
  EXPECT_EQ(document_->Data.PodCode, L"IT001E00000001");
  EXPECT_EQ(document_->Data.Callers, L"3479876543");
  // The text keeps its CR CR LF line ends here, whereas Open reduces each to one CR.
  EXPECT_EQ(document_->Text.Text(), text);
  EXPECT_FALSE(document_->HasFileName());
  EXPECT_EQ(document_->Name(), L"Nuovo (da IT001E00000001 del 14/12/2026 23:15:03)");
  // Without a file name the path between the angle brackets is empty.
  EXPECT_EQ(document_->Save(), L"Errore nella creazione del file <>");

  const Snapshot before(*document_);
  const struct {
    std::string text;
    std::wstring message;
  } refused[] = {
      {kDefaultFile.substr(0, kDefaultFile.rfind("risposta reset =")),
       L"Errore <10> nei dati di <copia>"},
      {"", L"Errore <1> nei dati di <copia>"},
      {kDefaultFile + std::string(70000, 'x'), L"File di configurazione troppo grande <copia>"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(document_->OpenTextAsNew(c.text, L"copia"), c.message);
    // Prints the size and not the text, since one of the texts has over 70000 bytes.
    EXPECT_TRUE(Snapshot(*document_) == before) << c.text.size();
  }
}

}  // namespace
}  // namespace tavio
