/*
 * Applies Config.ini to the window's widget tree and drives the tab, column and menu settings
 * dialogs. applyWindowConfig runs three passes over the tree from the main page control: tab
 * captions and visibility, the design-mode parts, then button and bar visibility. Each dialog
 * reads its rows from an IniFile, hands them to a show callback for editing, and on OK writes
 * every row back and saves the file. Tab rows recurse through nested page controls with a depth,
 * column rows hold one grid's keys, and menu rows hold a visible and an enabled flag per profile.
 */
#include "window/window_config.h"

#include <algorithm>

#include "shell/numbers.h"
#include "window/column_config.h"

namespace varnok {
namespace {

// Names the button pass looks for: on the fbfx control the bars sit inside an outer panel, the rcj
// page's bars carry four buttons, and the measures page nests its bar one panel deep.
constexpr const char* kFbfxPages = "CxPCfbfx";
constexpr const char* kRcjPage = "CxTSrcj";
constexpr const char* kCsxmPage = "CxTCSXM";

// The caption falls back to the layout's own; visibility reads ZbVisibel in tender mode and
// TbVisibel otherwise, keyed by page name and shown when the key is absent. Only page controls
// held directly by a page are visited.
void applyTabsOf(Widget& control, const IniFile& config, bool tender) {
  for (auto& page : control.children) {
    if (page.kind != WidgetKind::Page) continue;
    page.caption = config.readString("TabCaption", page.name, page.caption);
    page.visible = config.readBool(tender ? "ZbVisibel" : "TbVisibel", page.name, true);
    for (auto& child : page.children)
      if (child.kind == WidgetKind::PageControl) applyTabsOf(child, config, tender);
  }
}

// Design mode shows every button. Otherwise the tag picks the section and the caller's page name
// is the key; a tag with no section is hidden, and an absent key hides the button except for tag
// 999, which defaults to shown.
bool buttonVisible(const Widget& b, const std::string& key, const IniFile& config, const EditMode& mode) {
  if (mode.design) return true;
  const auto section = buttonSection(b.tag, mode.tender);
  if (section.empty()) return false;
  const bool pdf = b.tag == 999;
  return config.readBool(section, key, pdf);
}

// A bar is hidden only when all its buttons are hidden and their count equals size; e.g. four
// hidden buttons against size 6 leave the bar's visibility as it was. Outside design mode a bar is
// never set visible here, and a panel with no buttons compares 0 against size and is left alone.
void applyBar(Widget& bar, const std::string& key, int size, const IniFile& config, const EditMode& mode) {
  int buttons = 0, hidden = 0;
  for (auto& b : bar.children) {
    if (b.kind != WidgetKind::Button) continue;
    ++buttons;
    b.visible = buttonVisible(b, key, config, mode);
    if (!b.visible) ++hidden;
  }
  if (mode.design)
    bar.visible = true;
  else if (hidden == buttons && hidden == size)
    bar.visible = false;
}

// Visits only direct Panel children; deeper panels need a nested call.
void forPanels(Widget& parent, const auto& f) {
  for (auto& c : parent.children)
    if (c.kind == WidgetKind::Panel) f(c);
}

}  // namespace

void applyTabConfig(Widget& mainPages, const IniFile& config, bool tender) { applyTabsOf(mainPages, config, tender); }

// Tags 201 and 301 share the Export section, 202 and 302 share Import; e.g. tag 103 in tender mode
// gives "ZbDel".
std::string buttonSection(int tag, bool tender) {
  const std::string side = tender ? "Zb" : "Tb";
  switch (tag) {
    case 101: return side + "Add";
    case 102: return side + "Insert";
    case 103: return side + "Del";
    case 104: return side + "DelAll";
    case 201:
    case 301: return side + "Export";
    case 202:
    case 302: return side + "Import";
    case 999: return tender ? "ZBPDF" : "TBPDF";
    default: return {};
  }
}

// Bars on sub-pages are keyed by the sub-page's name, bars sitting on a main page by the main
// page's name.
void applyButtonConfig(Widget& mainPages, const IniFile& config, const EditMode& mode) {
  for (auto& p : mainPages.children) {
    if (p.kind != WidgetKind::Page) continue;
    // Four on the rcj page, whose bars hold only the four row buttons; six elsewhere.
    const int size = p.name == kRcjPage ? 4 : 6;
    for (auto& control : p.children) {
      if (control.kind != WidgetKind::PageControl) continue;
      for (auto& s : control.children) {
        if (s.kind != WidgetKind::Page) continue;
        if (control.name == kFbfxPages)
          forPanels(s, [&](Widget& outer) { forPanels(outer, [&](Widget& b) { applyBar(b, s.name, 6, config, mode); }); });
        else
          forPanels(s, [&](Widget& b) { applyBar(b, s.name, size, config, mode); });
      }
    }
    // On most pages a direct panel is treated as the bar itself; on the measures page the bar lies
    // one panel deeper, so the inner panels are passed instead.
    forPanels(p, [&](Widget& panel) {
      if (p.name == kCsxmPage)
        forPanels(panel, [&](Widget& b) { applyBar(b, p.name, 6, config, mode); });
      else
        applyBar(panel, p.name, 6, config, mode);
    });
  }
}

// Each area goes with its splitter and both must exist. Outside design mode both are hidden; in
// tender design mode both are shown when both were hidden; in non-tender design mode they keep
// their state.
void applyDesignParts(Widget& mainPages, const EditMode& mode) {
  static const std::pair<const char*, const char*> areas[] = {
      {"pnljzb", "cxspltrjz"}, {"pnljdb", "cxspltrjd"}, {"pnljsb", "cxspltrjs"}, {"pnlCSXM", "cxspltrjzcxspltrcs"}};
  for (const auto& [areaName, splitterName] : areas) {
    auto* area = mainPages.find(areaName);
    auto* splitter = mainPages.find(splitterName);
    if (!area || !splitter) continue;
    if (!mode.design) {
      area->visible = splitter->visible = false;
    } else if (mode.tender && !area->visible && !splitter->visible) {
      area->visible = splitter->visible = true;
    }
  }
  // The option boxes are enabled in design mode, disabled outside it unless in tender mode, where
  // they keep their state.
  for (const char* box : {"cbbgcxz", "cbbgclb", "cbbgcdq"})
    if (auto* w = mainPages.find(box)) {
      if (mode.design)
        w->enabled = true;
      else if (!mode.tender)
        w->enabled = false;
    }
  // The sub-grid bars follow the same rule for visibility.
  for (const char* barName : {"pnlJZR", "pnlJDR", "pnlJSR", "pnlCSr", "pnlJZQFR", "pnlJD_R", "pnlJS_R", "pnlCS_R"})
    if (auto* w = mainPages.find(barName)) {
      if (mode.design)
        w->visible = true;
      else if (!mode.tender)
        w->visible = false;
    }
}

// Outside design mode the button pass can only hide bars, so a bar the design-mode pass hid stays
// hidden.
void applyWindowConfig(Widget& mainPages, const IniFile& config, const EditMode& mode) {
  applyTabConfig(mainPages, config, mode.tender);
  applyDesignParts(mainPages, mode);
  applyButtonConfig(mainPages, config, mode);
}

namespace {
// Every flag defaults to checked when its key is absent; nested controls go one depth deeper.
void addTabRows(const Widget& control, const IniFile& config, int depth, std::vector<TabDialogRow>& rows) {
  for (const auto& page : control.children) {
    if (page.kind != WidgetKind::Page) continue;
    TabDialogRow row{page.caption, page.name, depth, {}};
    for (size_t i = 0; i < kTabDialogSections.size(); ++i)
      row.checks[i] = config.readBool(kTabDialogSections[i], page.name, true);
    rows.push_back(std::move(row));
    for (const auto& child : page.children)
      if (child.kind == WidgetKind::PageControl) addTabRows(child, config, depth + 1, rows);
  }
}
}  // namespace

std::vector<TabDialogRow> tabDialogRows(const Widget& mainPages, const IniFile& config) {
  std::vector<TabDialogRow> rows;
  // The first row stands for the whole window under the name TcxPageControl at depth 0, so page
  // rows start at depth 1.
  TabDialogRow first{"工程项目", "TcxPageControl", 0, {}};
  for (size_t i = 0; i < kTabDialogSections.size(); ++i)
    first.checks[i] = config.readBool(kTabDialogSections[i], first.name, true);
  rows.push_back(std::move(first));
  addTabRows(mainPages, config, 1, rows);
  return rows;
}

// Every row, the first included, gets its caption under TabCaption and all 14 flags, each in its
// own section keyed by the row name.
void writeTabDialog(const std::vector<TabDialogRow>& rows, IniFile& config) {
  for (const auto& row : rows) {
    config.writeString("TabCaption", row.name, row.caption);
    for (size_t i = 0; i < kTabDialogSections.size(); ++i)
      config.writeBool(kTabDialogSections[i], row.name, row.checks[i]);
  }
}

namespace {
// An index outside the choices is shown as its number, e.g. type 7 against four choices shows "7";
// indexOfChoice parses that back to 7, and text that is neither a choice nor a number becomes 0.
template <size_t N>
std::string choiceAt(const std::array<const char*, N>& choices, int index) {
  if (index >= 0 && index < static_cast<int>(N)) return choices[static_cast<size_t>(index)];
  return std::to_string(index);
}
template <size_t N>
int indexOfChoice(const std::array<const char*, N>& choices, const std::string& text) {
  for (size_t i = 0; i < N; ++i)
    if (text == choices[i]) return static_cast<int>(i);
  // A value the dialog could not show as a choice goes back as it was read.
  return tryParseInt(text).value_or(0);
}
}  // namespace

// Width comes from the grid model, not the ini file; visible and lock flags default to false, and
// the row height falls back to the caller's default.
ColumnDialog openColumnDialog(const GridModel& grid, BindingKind kind, const IniFile& ini, int defaultRowHeight) {
  ColumnDialog d;
  d.section = grid.name();
  d.fieldChoices = fieldChoices(kind);
  for (int i = 0; i < grid.columnCount(); ++i) {
    const auto& c = grid.column(i);
    auto key = [&](const char* suffix) { return c.name + suffix; };
    ColumnDialogRow r;
    r.name = c.name;
    r.caption = c.caption;
    r.zbVisible = ini.readBool(d.section, key(colkey::ZBVisibled), false);
    r.zbLock = ini.readBool(d.section, key(colkey::ZBLock), false);
    r.tbVisible = ini.readBool(d.section, key(colkey::TBVisibled), false);
    r.tbLock = ini.readBool(d.section, key(colkey::TBLock), false);
    r.type = choiceAt(kTypeChoices, ini.readInteger(d.section, key(colkey::Type), 0));
    r.width = c.width;
    r.hAlign = choiceAt(kHAlignChoices, ini.readInteger(d.section, key(colkey::Alignment), 0));
    // This dialog has always shown a missing vertical alignment as top, unlike the grid.
    r.vAlign = choiceAt(kVAlignChoices, ini.readInteger(d.section, key(colkey::AlignmentVert), 0));
    r.field = ini.readString(d.section, key(colkey::FlagSave));
    d.rows.push_back(std::move(r));
  }
  d.defaultRows = ini.readInteger(d.section, "DefaultRows", 0);
  d.detailDefaultRows = ini.readInteger(d.section, "DetailDefaultRows", 0);
  d.rowHeight = ini.readInteger(d.section, "DefaultRowHeight", defaultRowHeight);
  return d;
}

// Row 2 swaps with row 1 and returns 1; the first row or an index out of range returns the index
// unchanged.
int ColumnDialog::moveUp(int row) {
  if (row <= 0 || row >= static_cast<int>(rows.size())) return row;
  std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(row - 1)]);
  return row - 1;
}

// The last row or an index out of range returns the index unchanged.
int ColumnDialog::moveDown(int row) {
  if (row < 0 || row + 1 >= static_cast<int>(rows.size())) return row;
  std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(row + 1)]);
  return row + 1;
}

// The Order key is written from each row's position, so moves made in the dialog become the stored
// column order.
void writeColumnDialog(const ColumnDialog& d, IniFile& ini) {
  for (size_t i = 0; i < d.rows.size(); ++i) {
    const auto& r = d.rows[i];
    auto key = [&](const char* suffix) { return r.name + suffix; };
    ini.writeString(d.section, key(colkey::Caption), r.caption);
    ini.writeBool(d.section, key(colkey::ZBVisibled), r.zbVisible);
    ini.writeBool(d.section, key(colkey::ZBLock), r.zbLock);
    ini.writeBool(d.section, key(colkey::TBVisibled), r.tbVisible);
    ini.writeBool(d.section, key(colkey::TBLock), r.tbLock);
    ini.writeInteger(d.section, key(colkey::Type), indexOfChoice(kTypeChoices, r.type));
    ini.writeInteger(d.section, key(colkey::Width), r.width);
    ini.writeInteger(d.section, key(colkey::Alignment), indexOfChoice(kHAlignChoices, r.hAlign));
    ini.writeInteger(d.section, key(colkey::AlignmentVert), indexOfChoice(kVAlignChoices, r.vAlign));
    ini.writeInteger(d.section, key(colkey::Order), static_cast<int>(i));
    ini.writeString(d.section, key(colkey::FlagSave), r.field);
  }
  ini.writeInteger(d.section, "DefaultRows", d.defaultRows);
  ini.writeInteger(d.section, "DetailDefaultRows", d.detailDefaultRows);
  ini.writeInteger(d.section, "DefaultRowHeight", d.rowHeight);
}

namespace {
// checks[2p] is profile p's Visible flag and checks[2p+1] its Enabled flag, both false when the
// key is absent.
void addMenuRow(const MenuItem& m, int depth, const IniFile& ini, std::vector<MenuDialogRow>& rows) {
  MenuDialogRow r{m.name, m.caption, depth, {}};
  for (size_t p = 0; p < kMenuProfiles.size(); ++p) {
    r.checks[2 * p] = ini.readBool(kMenuProfiles[p], m.name + "Visible", false);
    r.checks[2 * p + 1] = ini.readBool(kMenuProfiles[p], m.name + "Enabled", false);
  }
  rows.push_back(std::move(r));
}
// Separators are skipped and each sub-menu level adds one to the depth.
void addMenuTree(const MenuItem& m, int depth, const IniFile& ini, std::vector<MenuDialogRow>& rows) {
  addMenuRow(m, depth, ini, rows);
  for (const auto& sub : m.items)
    if (!sub.separator) addMenuTree(sub, depth + 1, ini, rows);
}
}  // namespace

// Menu trees come first, then toolbar items at depth 0; only top-level toolbar items are read.
std::vector<MenuDialogRow> menuDialogRows(const std::vector<MenuItem>& menuBar, const std::vector<MenuItem>& toolbar,
                                          const IniFile& ini) {
  std::vector<MenuDialogRow> rows;
  for (const auto& m : menuBar) addMenuTree(m, 0, ini, rows);
  for (const auto& t : toolbar)
    if (!t.separator) addMenuRow(t, 0, ini, rows);
  return rows;
}

void writeMenuDialog(const std::vector<MenuDialogRow>& rows, IniFile& ini) {
  for (const auto& r : rows) {
    // An empty name is written as a single space, giving keys such as " Visible".
    const std::string name = r.name.empty() ? " " : r.name;
    // All captions share the _Caption section, keyed by name plus "Caption".
    ini.writeString("_Caption", name + "Caption", r.caption);
    for (size_t p = 0; p < kMenuProfiles.size(); ++p) {
      ini.writeBool(kMenuProfiles[p], name + "Visible", r.checks[2 * p]);
      ini.writeBool(kMenuProfiles[p], name + "Enabled", r.checks[2 * p + 1]);
    }
  }
}

// The same IniFile is read and written; with no show callback or on cancel nothing is written and
// false is returned.
bool runTabSettings(const Widget& mainPages, const std::filesystem::path& configFile,
                    const std::function<bool(std::vector<TabDialogRow>&)>& show) {
  IniFile config(configFile);
  auto rows = tabDialogRows(mainPages, config);
  if (!show || !show(rows)) return false;
  writeTabDialog(rows, config);
  config.save();
  return true;
}

// Same flow as runTabSettings over MenuSet.ini.
bool runMenuSettings(const std::vector<MenuItem>& menuBar, const std::vector<MenuItem>& toolbar,
                     const std::filesystem::path& menuSetFile,
                     const std::function<bool(std::vector<MenuDialogRow>&)>& show) {
  IniFile menuSet(menuSetFile);
  auto rows = menuDialogRows(menuBar, toolbar, menuSet);
  if (!show || !show(rows)) return false;
  writeMenuDialog(rows, menuSet);
  menuSet.save();
  return true;
}

}  // namespace varnok
