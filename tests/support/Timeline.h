#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavio::test {

// What the core did, in order, one readable line per event: the link calls,
// the pauses and what it showed the operator. The fakes write to one shared
// timeline so that a test checks the whole sequence at once.
using Timeline = std::vector<std::string>;

// Bytes with CR, LF and other control bytes spelled as \r, \n and \xNN.
std::string Escaped(std::string_view bytes);
// Wide text as escaped UTF-8.
std::string Escaped(std::wstring_view text);

}  // namespace tavio::test
