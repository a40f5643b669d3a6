// tavio-shortcut-id APPID LINK...
// Run by the installer after it made Tavio's shortcuts: gives each link the
// application id tavio.exe declares, so that a pinned Tavio and the running
// one are one taskbar button. A shortcut it cannot change still works, it is
// only grouped apart: the installer goes on and logs why.
// Exit 0 when every link has the id, 1 when one could not get it, 2 on wrong
// arguments.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>

#include "ShortcutAppId.h"
#include "base/CodePage.h"

namespace {

// The installer logs these lines (nsExec): UTF-8, one each.
void PrintLine(std::FILE* stream, const std::wstring& line) {
  std::fprintf(stream, "%s\n", tavio::WideToUtf8(line).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    PrintLine(stderr, L"uso: tavio-shortcut-id IDENTITÀ COLLEGAMENTO.lnk...");
    return 2;
  }
  const std::wstring id = argv[1];
  if (!tavio::IsValidAppId(id)) {
    PrintLine(stderr, L"tavio-shortcut-id: identità non valida: \"" + id +
                          L"\" (da 1 a 128 caratteri, senza spazi)");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    PrintLine(stderr, L"tavio-shortcut-id: COM non disponibile");
    return 1;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::wstring link = argv[i];
    const tavio::ShortcutAppIdOutcome outcome = tavio::SetShortcutAppId(link, id);
    if (!outcome.done) {
      PrintLine(stderr, link + L": " + outcome.error);
      status = 1;
    } else if (outcome.verified) {
      PrintLine(stdout, link + L": identità " + id);
    } else {
      PrintLine(stdout,
                link + L": identità " + id + L" data (il sistema non permette di rileggerla)");
    }
  }
  CoUninitialize();
  return status;
}
