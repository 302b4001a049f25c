#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

enum class WidgetKind { PageControl, Page, Panel, Button, Splitter, Box, Viewer, Grid };

// A description of the project window's controls. The configuration walks run over it; the GUI
// builds its widgets from the same description and copies captions and visibility back.
struct Widget {
  WidgetKind kind = WidgetKind::Panel;
  std::string name;
  std::string caption;  // present caption (pages, buttons)
  int tag = 0;          // command buttons: their kind
  bool visible = true;
  bool enabled = true;
  std::vector<Widget> children;

  Widget* find(std::string_view name);
  const Widget* find(std::string_view name) const;
};

// The project window as designed: the main page control "CxPCMain" with every page, sub-page,
// button bar and command button, all visible.
Widget projectWindowLayout();

// Items of the main frame's menu bar and top toolbar, as designed.
struct MenuItem {
  std::string name;
  std::string caption;
  bool separator = false;
  bool visible = true;
  bool enabled = true;
  std::vector<MenuItem> items;
};
std::vector<MenuItem> mainMenuBarLayout();
std::vector<MenuItem> mainToolbarLayout();

}  // namespace varnok
