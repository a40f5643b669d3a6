#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavio {

// One item of a drop-down menu; a separator has id 0 and no text.
struct MenuItem {
  std::wstring_view text;
  unsigned id;
};

struct MenuDefinition {
  std::wstring_view title;
  std::span<const MenuItem> items;
};

// Menu 107 of the main window, in order.
std::span<const MenuDefinition> MainMenu();

// The toolbar's buttons left to right; 0 is a separator. The n-th button
// (separators not counted) shows the n-th image of the toolbar strip.
std::span<const unsigned> ToolbarButtons();

// The status-bar prompt of a command: its string's text before "\n".
std::wstring CommandPrompt(unsigned id);
// The tooltip of a command: its string's text after "\n"; mostly empty.
std::wstring CommandTooltip(unsigned id);

}  // namespace tavio
