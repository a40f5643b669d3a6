// The labels, read back from the PDF: one page of 62 × 29 mm per unit that
// ended OK, its texts, and its QR code decoded by zbarimg from the page
// rendered at a label printer's 300 dpi.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "report/Labels.h"
#include "report/QrCode.h"
#include "tests/report/PaperReadBack.h"
#include "tests/report/SampleUnits.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

class LabelsPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    const QStringList missing =
        MissingTools({QStringLiteral("pdftotext"), QStringLiteral("pdfinfo"),
                      QStringLiteral("pdftoppm"), QStringLiteral("zbarimg")});
    if (!missing.isEmpty()) {
      GTEST_SKIP() << "missing " << missing.join(QStringLiteral(", ")).toStdString();
    }
  }

  TempDir dir_{"tavio-labels"};
  std::filesystem::path file_ = dir_.Path() / "etichette.pdf";
};

TEST_F(LabelsPdf, OneLabelPerUnitOkWithItsQrCode) {
  const std::vector<UnitRecord> units = {OkUnit(L"IT001E00000001", L"+393330000001"),
                                         FailedUnit(L"IT001E00000002", L"+393330000002"),
                                         OkUnit(L"IT001E00000003", L"3330000003")};
  ASSERT_TRUE(WriteLabelsPdf(units, file_));

  EXPECT_EQ(PdfInfo(file_, QStringLiteral("Pages")), QStringLiteral("2"));
  // 62 × 29 mm in points ("176 x 82 pts": Qt's PDF writer gives whole points).
  const QStringList size = PdfInfo(file_, QStringLiteral("Page size")).split(QLatin1Char(' '));
  ASSERT_GE(size.size(), 3);
  EXPECT_NEAR(size[0].toDouble(), 62 / 25.4 * 72, 0.5);
  EXPECT_NEAR(size[2].toDouble(), 29 / 25.4 * 72, 0.5);

  const QString text = PdfText(file_);
  EXPECT_TRUE(text.contains(QStringLiteral("IT001E00000001"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("+393330000001"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("IT001E00000003"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("01/03/2026"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("IT001E00000002"))) << text.toStdString();

  const std::vector<QByteArray> decoded = DecodeQrPerPage(file_, dir_.Path());
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0], QByteArray("IT001E00000001;+393330000001\n"));
  EXPECT_EQ(decoded[1], QByteArray("IT001E00000003;3330000003\n"));
}

// The longest POD code in the widest letters still fits the label, and
// its QR code still reads; text beyond ASCII reads back as the same UTF-8.
TEST_F(LabelsPdf, LongAndAccentedCodesFitAndReadBack) {
  const std::vector<UnitRecord> units = {OkUnit(L"WWWWWWWWWWWWWWW", L"+393339999999"),
                                         OkUnit(L"IT001È0000004", L"+39 333 000 0004")};
  ASSERT_TRUE(WriteLabelsPdf(units, file_));
  for (const PdfWord& word : PdfWords(file_)) {
    EXPECT_GE(word.box.left(), 0.0) << word.text.toStdString();
    EXPECT_LE(word.box.right(), word.pageSize.width()) << word.text.toStdString();
    EXPECT_LE(word.box.bottom(), word.pageSize.height()) << word.text.toStdString();
  }
  EXPECT_TRUE(PdfText(file_).contains(QStringLiteral("WWWWWWWWWWWWWWW")));
  const std::vector<QByteArray> decoded = DecodeQrPerPage(file_, dir_.Path());
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0], QByteArray("WWWWWWWWWWWWWWW;+393339999999\n"));
  EXPECT_EQ(decoded[1], QString::fromUtf8("IT001È0000004;+39 333 000 0004\n").toUtf8());
}

TEST(Labels, QrTextIsPodAndSimInUtf8) {
  EXPECT_EQ(LabelQrText(OkUnit(L"IT001E00000001", L"+393330000001")),
            "IT001E00000001;+393330000001");
  EXPECT_EQ(LabelQrText(OkUnit(L"IT001È", L"333")), "IT001\xC3\x88;333");
}

TEST(Labels, NoUnitOkWritesNothing) {
  const TempDir dir("tavio-labels");
  const std::vector<UnitRecord> units = {FailedUnit()};
  EXPECT_TRUE(WriteLabelsPdf(units, dir.Path() / "etichette.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "etichette.pdf"));
}

}  // namespace
}  // namespace tavio::test
