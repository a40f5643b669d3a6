#pragma once

#include <QString>
#include <string_view>

namespace tavio {

// The text a static or edit control shows for a core text: the core ends its
// lines in CR LF, as the device does, while Qt's controls break lines at LF.
QString ControlText(std::wstring_view text);

}  // namespace tavio
