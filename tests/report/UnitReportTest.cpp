// A unit's A4 report, read back from the PDF with pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "report/UnitReport.h"
#include "tests/report/PaperReadBack.h"
#include "tests/report/SampleUnits.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

// Skipping in SetUp keeps the test body from running, so a machine without the PDF tools reports
// these tests as skipped and not failed. The SMS line tests inherit this check.
class UnitReportPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    const QStringList missing =
        MissingTools({QStringLiteral("pdftotext"), QStringLiteral("pdfinfo")});
    if (!missing.isEmpty()) {
      GTEST_SKIP() << "missing " << missing.join(QStringLiteral(", ")).toStdString();
    }
  }

  // The report of `unit` written and read back as text.
  QString Written(const UnitRecord& unit) {
    // An EXPECT, since gtest's ASSERT macros need a function returning void and this one returns
    // the text. After a failed write the read below still runs, so one cause may show up as
    // several failures.
    EXPECT_TRUE(WriteUnitReportPdf(unit, file_));
    return PdfText(file_);
  }

  // Declared before the file path because members are initialised in this order and the path is
  // built from the folder.
  TempDir dir_{"tavio-report"};
  std::filesystem::path file_ = dir_.Path() / "rapporto.pdf";
};

// A macro and not a function, so a failure points at the line of the test that asked. The part
// must be a string literal, as QStringLiteral takes nothing else; text known only at run time is
// compared by hand in the SMS test.
#define EXPECT_SHOWS(text, part)                     \
  EXPECT_TRUE((text).contains(QStringLiteral(part))) \
      << "no \"" << (part) << "\" in: " << (text).toStdString()

// Most expected strings are a label, one space and its value, so they match only when the two
// stand side by side in the text read back. A label or a value alone somewhere on the page is not
// enough.
TEST_F(UnitReportPdf, OkUnitShowsWhatWasDoneAndMeasured) {
  const QString text = Written(OkUnit());
  EXPECT_SHOWS(text, "Rapporto di programmazione Tavio");
  EXPECT_SHOWS(text, "Esito: OK");
  EXPECT_SHOWS(text, "Codice POD IT001E00012345");
  EXPECT_SHOWS(text, "Numero SIM +393331234567");
  EXPECT_SHOWS(text, "Versione firmware Tavio firmware 2.14");
  EXPECT_SHOWS(text, "Porta /dev/ttyUSB1");
  EXPECT_SHOWS(text, "Riga del file delle unità 7");
  // The units file's own columns, by their names; an empty one is left out.
  EXPECT_SHOWS(text, "note cabina nord, armadio 2");
  EXPECT_FALSE(text.contains(QStringLiteral("vuota")));
  // The copy by its file name, not the folder of the station's machine.
  EXPECT_SHOWS(text, "Copia di sicurezza IT001E99999999 2026-03-01 09-30-05.txt");
  EXPECT_FALSE(text.contains(QStringLiteral("/home/tecnico")));
  EXPECT_SHOWS(text, "Operatore mrossi");
  // Local times (Italy, one hour ahead of UTC in March).
  EXPECT_SHOWS(text, "Inizio 01/03/2026 09:30:00");
  // The sample ends 83 seconds after 09:30:00, which gives 09:31:23 and a duration of 1 min 23 s.
  EXPECT_SHOWS(text, "Fine 01/03/2026 09:31:23");
  EXPECT_SHOWS(text, "Durata 1 min 23 s");
  EXPECT_SHOWS(text, "Gestore Rete Uno");
  EXPECT_SHOWS(text, "Ingresso digitale ALTO");
  EXPECT_SHOWS(text, "Comando relè uscita ASSENTE");
  // Six of the seven sample levels count: 9+11+13+15+17+12 is 77, and 77/6 is 12.83, shown as
  // 12,8. The 99 stands for an unknown level; had it been counted, the maximum would read 99 and
  // not 17.
  EXPECT_SHOWS(text, "CSQ min / medio / max 9 / 12,8 / 17");
  EXPECT_SHOWS(text, "dBm min / medio / max -95 / -87,3 / -79");
  EXPECT_SHOWS(text, "Rilettura OK");
  // A changed field shows its old and new value with an arrow, a sent field its value after an
  // equals sign. The record's keys are not printed as they are: "numeri" appears as "Chiamanti
  // abilitati (CLI)".
  EXPECT_SHOWS(text, "Codice POD IT001E99999999 → IT001E00012345");
  EXPECT_SHOWS(text, "Comando DISTACCO STACCA → DISTACCO ORA");
  EXPECT_SHOWS(text, "Chiamanti abilitati (CLI) = +393331111111,+393332222222");
  EXPECT_SHOWS(text, "Comando DISTACCO = DISTACCO ORA");
  EXPECT_SHOWS(text, "Pagina 1 di 1");
  EXPECT_EQ(PdfInfo(file_, QStringLiteral("Pages")), QStringLiteral("1"));
  EXPECT_TRUE(PdfInfo(file_, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")))
      << PdfInfo(file_, QStringLiteral("Page size")).toStdString();
}

// The record carries no backup, signal or read-back, and the report must say so for each of them
// instead of leaving the reader to guess.
TEST_F(UnitReportPdf, FailedUnitShowsTheFailingStepAndWhatWasNotReached) {
  const QString text = Written(FailedUnit());
  EXPECT_SHOWS(text, "Esito: Invio configurazione: il dispositivo non risponde");
  EXPECT_FALSE(text.contains(QStringLiteral("Esito: OK")));
  EXPECT_SHOWS(text, "Codice POD IT001E00054321");
  EXPECT_SHOWS(text, "Numero SIM +393337654321");
  EXPECT_SHOWS(text, "Porta COM4");
  EXPECT_SHOWS(text, "Copia di sicurezza nessuna");
  EXPECT_SHOWS(text, "Misura non eseguita");
  EXPECT_SHOWS(text, "Rilettura non eseguita");
  // With no measurement at all the level rows are gone, unlike a measurement whose readings hold
  // no level, where the rows stay and say so.
  EXPECT_FALSE(text.contains(QStringLiteral("CSQ min")));
}

TEST_F(UnitReportPdf, MeasurementWithoutALevelSaysSo) {
  UnitRecord unit = OkUnit();
  unit.ok = false;
  unit.verdict = L"Misura del segnale: nessuna lettura con un livello";
  // Three readings were taken but none has a level, so there is no minimum, mean or maximum to
  // print although the measurement did happen.
  unit.signal = Measured({99, 99, 99});
  const QString text = Written(unit);
  EXPECT_SHOWS(text, "CSQ min / medio / max nessun livello letto");
  EXPECT_SHOWS(text, "dBm min / medio / max nessun livello letto");
  EXPECT_SHOWS(text, "Esito: Misura del segnale: nessuna lettura con un livello");
}

// The outcome has three forms: no value means the step was off and has no line, an empty text
// means it was not reached, and other text is printed as the result.
struct SmsLineCase {
  const char* name;
  std::optional<std::wstring> smsTest;
  std::optional<double> smsSeconds;
  const char* shown;  // null: no line of the step at all
};

class UnitReportSmsLine : public UnitReportPdf,
                          public ::testing::WithParamInterface<SmsLineCase> {};

TEST_P(UnitReportSmsLine, SaysHowTheCheckOverTheAirEnded) {
  UnitRecord unit = OkUnit();
  unit.smsTest = GetParam().smsTest;
  unit.smsSeconds = GetParam().smsSeconds;
  const QString text = Written(unit);
  if (GetParam().shown == nullptr) {
    EXPECT_FALSE(text.contains(QStringLiteral("Prova SMS"))) << text.toStdString();
  } else {
    // The expected text comes from the parameter at run time, so it is converted from UTF-8 here
    // and cannot go through the macro above.
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().shown)))
        << "no \"" << GetParam().shown << "\" in: " << text.toStdString();
  }
}

// The seconds are shown in whole units: 12.4 becomes 12 s and 120.0 becomes 2 min 00 s. The
// message that was not sent has 0.0 seconds, and its expected text names no duration.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UnitReportSmsLine,
    ::testing::Values(SmsLineCase{"Ok", L"OK", 12.4, "Prova SMS OK (12 s)"},
                      SmsLineCase{"NoAnswer", L"nessuna risposta entro 120 s", 120.0,
                                  "Prova SMS nessuna risposta entro 120 s (2 min 00 s)"},
                      SmsLineCase{"NotSent", L"non inviato: numero SIM del Tavio non valido", 0.0,
                                  "Prova SMS non inviato: numero SIM del Tavio non valido"},
                      SmsLineCase{"NotReached", L"", std::nullopt, "Prova SMS non eseguita"},
                      SmsLineCase{"StepOff", std::nullopt, std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Long values wrap within the page (a list of numbers without a blank
// included) and a long list goes on over the next pages: no word leaves the
// page's text area, and every field is there.
TEST_F(UnitReportPdf, LongFieldListsStayOnThePagesAndGoOn) {
  UnitRecord unit = OkUnit();
  std::wstring numbers;
  for (int i = 0; i < 40; ++i) {
    // Gives +393331000000 to +393331000039 joined by commas, 40 numbers without a blank where a
    // line could break.
    numbers += (i ? L"," : L"") + std::wstring(L"+39333") + std::to_wstring(1000000 + i);
  }
  unit.sent.clear();
  unit.changed.clear();
  const char* keys[] = {"comando distacco", "comando ripristino", "comando stato",
                        "comando reset",    "risposta distacco",  "risposta ripristino",
                        "risposta stato",   "risposta reset"};
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    std::wstring value;
    for (int word = 0; word < 60; ++word) {
      value += L"parola" + std::to_wstring(word) + L" ";
    }
    // The closing word, fine0 to fine7, marks the end of each value; finding it later proves that
    // the value was not cut short.
    value += L"fine" + std::to_wstring(k);
    const char* key = keys[k];
    // The same value goes into both lists, which is why each closing word is expected twice
    // further down.
    unit.changed.push_back({key, L"prima", value});
    unit.sent.push_back({key, L"", value});
  }
  unit.sent.push_back({"numeri", L"", numbers});

  ASSERT_TRUE(WriteUnitReportPdf(unit, file_));
  const int pages = PdfInfo(file_, QStringLiteral("Pages")).toInt();
  EXPECT_GE(pages, 2);
  const QString text = PdfText(file_);
  EXPECT_SHOWS(text, "Configurazione (segue)");
  // Qt's arg replaces both %1 with the same number, so for three pages this looks for "Pagina 3 di
  // 3", the footer of the last page.
  EXPECT_TRUE(text.contains(QStringLiteral("Pagina %1 di %1").arg(pages))) << text.toStdString();
  // The last number of the list, as a whole (wrapped at its commas or anywhere).
  EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("+393331000039")));

  const std::vector<PdfWord> words = PdfWords(file_);
  ASSERT_FALSE(words.empty());
  // Works out to about 28.35 points, the unit of the word boxes. The first operand of the division
  // by 25.4 is an integer, but the result is a double.
  constexpr double kTenMm = 10 / 25.4 * 72;  // in points; the margins are wider
  for (const PdfWord& word : words) {
    EXPECT_GE(word.box.left(), kTenMm) << word.text.toStdString() << " on page " << word.page;
    EXPECT_LE(word.box.right(), word.pageSize.width() - kTenMm)
        << word.text.toStdString() << " on page " << word.page;
    // Vertical positions grow downwards from the top of the page, so the top edge is held against
    // the margin and the bottom edge against the height less the margin.
    EXPECT_GE(word.box.top(), kTenMm) << word.text.toStdString() << " on page " << word.page;
    EXPECT_LE(word.box.bottom(), word.pageSize.height() - kTenMm)
        << word.text.toStdString() << " on page " << word.page;
  }
  // Every field's last word made it onto a page, in the changed and in the sent fields.
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    const QString end = QStringLiteral("fine%1").arg(k);
    // The whole word must match, so one hit comes from the changed fields and one from the sent
    // fields; a count of 1 means that one of the two lists lost its end.
    EXPECT_EQ(
        std::count_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == end; }),
        2)
        << end.toStdString();
  }
}

// A value taller than a page (a field of 4,000 characters) goes on over the
// pages it takes, every line above the footer, none lost.
TEST_F(UnitReportPdf, AValueTallerThanAPageBreaksAcrossPages) {
  UnitRecord unit = OkUnit();
  std::wstring value;
  // Stops at the first word that brings the length to 4000 or more: voce0 to voce513 make 4002
  // characters with their blanks, and the closing word is added after that.
  for (int word = 0; value.size() < 4000; ++word) {
    value += L"voce" + std::to_wstring(word) + L" ";
  }
  value += L"ultima";
  unit.sent.push_back({"risposta stato", L"", value});

  ASSERT_TRUE(WriteUnitReportPdf(unit, file_));
  const std::vector<PdfWord> words = PdfWords(file_);
  // Where each page's footer starts.
  std::map<int, double> footerTop;
  // A pass of its own, so that every footer position is known before the value's words are
  // compared, whatever order the words come in.
  for (const PdfWord& word : words) {
    if (word.text == QStringLiteral("Pagina")) {
      footerTop[word.page] = word.box.top();
    }
  }
  std::set<QString> seen;
  for (const PdfWord& word : words) {
    if (!word.text.startsWith(QStringLiteral("voce")) && word.text != QStringLiteral("ultima")) {
      continue;
    }
    seen.insert(word.text);
    // Must stop the test here, because the map's index operator below would insert a missing page
    // with position 0 and the comparison would then fail with a misleading message.
    ASSERT_TRUE(footerTop.contains(word.page)) << "no footer on page " << word.page;
    EXPECT_LT(word.box.bottom(), footerTop[word.page])
        << word.text.toStdString() << " on page " << word.page;
  }
  // The first and the last word stand for the two ends of the value, which has to take at least
  // two pages.
  EXPECT_TRUE(seen.contains(QStringLiteral("ultima")));
  EXPECT_TRUE(seen.contains(QStringLiteral("voce0")));
  EXPECT_GE(PdfInfo(file_, QStringLiteral("Pages")).toInt(), 2);
}

// Uses no fixture, since nothing is read back and the PDF tools are not needed. The temporary
// folder exists but its subfolder does not: the writer has to return false and must not create the
// subfolder on its own.
TEST(UnitReportFile, UnwritableFolderFails) {
  const TempDir dir("tavio-report");
  EXPECT_FALSE(WriteUnitReportPdf(OkUnit(), dir.Path() / "non-esiste" / "rapporto.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "non-esiste"));
}

}  // namespace
}  // namespace tavio::test
