#pragma once

// tavio-paper: the station's paper output as a module of its own (a DLL on
// Windows, a shared object elsewhere) that tavio-cli loads only for --pdf and
// --labels. tavio-cli carries its own C++ runtime and no Qt; the module
// carries Qt and Qt's runtime. Two runtimes share nothing, so only plain C
// crosses: UTF-8 texts, a callback, an int.

#include <stddef.h>

extern "C" {

// A line for the user (UTF-8, no line end), valid during the call only.
typedef void (*TavioPaperComplaint)(void* context, const char* line);

struct TavioPaperRequest {
  const char* units;  // the units as UnitRecordsText writes them (report/PaperRequest.h)
  size_t unitsSize;
  const char* pdfFolder;         // one A4 PDF per unit into this folder; null: none
  const char* labelsFile;        // the labels of the units OK into this PDF; null: none
  TavioPaperComplaint complain;  // each thing that could not be written
  void* context;                 // handed to complain
};

// 1 when everything asked for was written, 0 otherwise (each failure told
// through complain).
typedef int (*TavioWritePaper)(const TavioPaperRequest* request);

}  // extern "C"

// The module's one export. Its name changes with the request's form, so a
// tavio-paper of another version is taken for a missing one.
inline constexpr char kTavioWritePaperExport[] = "tavio_write_paper_2";
