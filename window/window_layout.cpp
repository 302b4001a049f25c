/*
 * Builds in code the widget tree of the project window and the main menu bar and toolbar. Small
 * builders compose Widget and MenuItem values by value, and projectWindowLayout nests them into a
 * main page control whose pages hold button bars, grids, viewers, option boxes and nested page
 * controls. The button tags set here are what buttonSection maps to Config.ini sections, and the
 * widget names are what Widget::find and the configuration passes look up, so renaming a widget
 * changes which keys and rules reach it.
 */
#include "window/window_layout.h"

namespace varnok {
namespace {

// General builder; the tag keeps its default and only button sets it.
Widget node(WidgetKind kind, std::string name, std::string caption = {}, std::vector<Widget> children = {}) {
  Widget w;
  w.kind = kind;
  w.name = std::move(name);
  w.caption = std::move(caption);
  w.children = std::move(children);
  return w;
}
Widget page(std::string name, std::string caption, std::vector<Widget> children = {}) {
  return node(WidgetKind::Page, std::move(name), std::move(caption), std::move(children));
}
Widget pages(std::string name, std::vector<Widget> children) {
  return node(WidgetKind::PageControl, std::move(name), {}, std::move(children));
}
Widget panel(std::string name, std::vector<Widget> children = {}) {
  return node(WidgetKind::Panel, std::move(name), {}, std::move(children));
}
Widget button(std::string name, std::string caption, int tag) {
  auto w = node(WidgetKind::Button, std::move(name), std::move(caption));
  w.tag = tag;
  return w;
}
Widget grid(std::string name) { return node(WidgetKind::Grid, std::move(name)); }

struct RowButtons {
  std::string add, insert, del, delAll;
};
// The four row buttons get tags 101 to 104 in the order add, insert, delete, delete all.
Widget bar(std::string name, const RowButtons& b) {
  return panel(std::move(name), {button(b.add, "增加", 101), button(b.insert, "插入", 102),
                                 button(b.del, "删除", 103), button(b.delAll, "删除全部", 104)});
}
// Export then import are appended after the four row buttons, giving the six buttons the button
// pass counts as a full bar.
Widget bar(std::string name, const RowButtons& b, Widget exportButton, Widget importButton) {
  auto w = bar(std::move(name), b);
  w.children.push_back(std::move(exportButton));
  w.children.push_back(std::move(importButton));
  return w;
}

// The norm-content and fee-line area under a bill-item grid, with its splitter beside it.
struct SubArea {
  // Braced initializers below fill these in declaration order: area panel, splitter, page control,
  // the two pages, the two bars, the two grids, then the two button sets.
  std::string area, splitter, control, normPage, feePage, normBar, feeBar, normGrid, feeGrid;
  RowButtons norm, fee;
};
// The splitter comes before the area panel. The area's bars sit under a page control, which the
// button pass does not descend into, so their visibility comes from the design-mode pass by name.
std::vector<Widget> subArea(const SubArea& s) {
  return {node(WidgetKind::Splitter, s.splitter),
          panel(s.area, {pages(s.control, {page(s.normPage, "定额含量", {bar(s.normBar, s.norm), grid(s.normGrid)}),
                                           page(s.feePage, "定额取费", {bar(s.feeBar, s.fee), grid(s.feeGrid)})})})};
}

// Top panel holding the main bar, the bill grid, then the splitter and the norm and fee area.
Widget billPage(std::string name, std::string caption, std::string top, Widget mainBar, std::string gridName,
                const SubArea& sub) {
  std::vector<Widget> children{panel(std::move(top), {std::move(mainBar)}), grid(std::move(gridName))};
  for (auto& w : subArea(sub)) children.push_back(std::move(w));
  return page(std::move(name), std::move(caption), std::move(children));
}

// Same as button; used for the tag 201 and 202 spreadsheet buttons.
Widget excel(std::string name, std::string caption, int tag) { return button(std::move(name), std::move(caption), tag); }

}  // namespace

// Depth-first preorder search including this node; with duplicate names the first match wins, and
// no match gives null.
Widget* Widget::find(std::string_view n) {
  if (name == n) return this;
  for (auto& c : children)
    if (auto* f = c.find(n)) return f;
  return nullptr;
}

// The const overload shares the non-const search, which only reads.
const Widget* Widget::find(std::string_view n) const { return const_cast<Widget*>(this)->find(n); }

// A fresh tree is built on every call.
Widget projectWindowLayout() {
  std::vector<Widget> main;
  main.push_back(page("CxTSzbsm", "招标说明", {node(WidgetKind::Viewer, "redtZMain")}));
  main.push_back(page("CxTStbsm", "投标说明", {node(WidgetKind::Viewer, "redtTMain")}));

  // Both attachment buttons carry tag 999, which maps to the PDF section and shows by default when
  // the key is absent.
  auto attachment = [](std::string name, std::string caption, std::string barName, std::string imp,
                       std::string clr, std::string viewer) {
    return page(std::move(name), std::move(caption),
                {panel(std::move(barName), {button(std::move(imp), "导入", 999), button(std::move(clr), "清除", 999)}),
                 panel(std::move(viewer))});
  };
  // The basic-info page nests its own page control: a grid page with a 301/302 bar and a panel of
  // tag 999 buttons, then three attachment pages.
  main.push_back(page(
      "CxTSjbxx", "基本信息",
      {pages("CxPCjbxx",
             {page("CxTSjbxxInfo", "基本信息",
                   {bar("pnljbxxBtn", {"btnAdd", "btnInsert", "btnDel", "btnDelAll"}, button("btn1", "导出取费表", 301),
                        button("btn2", "导入取费表", 302)),
                    panel("Panel2", {button("CxBtnGetManagerFromPT", "获取项目经理", 999),
                                     button("CxBtnGetQualificationFormPT", "获取企业资质", 999)}),
                    grid("DataViewjbxx")}),
              attachment("CxTSZBDirections", "招标说明", "pnlZBSMBtn", "CxBtnImportZBSM", "CxBtnClearZBSM", "PanelZBSM"),
              attachment("CxTSTBStatment", "投标说明", "pnlTBSMBtn", "CxBtnImportTBSM", "CxBtnClearTBSM", "PanelTBSM"),
              attachment("CXTSTBHFL", "投标函附录", "pnlTBHFLBtn", "CxBtnImportTBHFL", "CxBtnClearTBHFL",
                         "PanelTBHFL")})}));

  // The three option boxes whose enabled state the design-mode pass sets by these names.
  auto boxes = panel("pnlflszt", {node(WidgetKind::Box, "cbbgcxz", "工程性质"), node(WidgetKind::Box, "cbbgclb", "工程类别"),
                                  node(WidgetKind::Box, "cbbgcdq", "计税施工地区")});
  main.push_back(page("CxTSflsz", "费率设置",
                      {std::move(boxes),
                       bar("pnlflszBtn", {"btnFLAdd", "btnFLInsert", "btnFLDel", "btnFLDelAll"},
                           button("btnFLExport", "导出费率", 301), button("btnFLImport", "导入费率", 302)),
                       grid("DataViewflsz")}));

  // Three bill pages under CxPCfbfx, each with its own set of sub-area names; the area, splitter
  // and bar names must match the design-mode pass's lists.
  main.push_back(page(
      "CxTSfbfx", "分类分项",
      {pages("CxPCfbfx",
             {billPage("CxTSJZGC", "建筑工程", "pnljzTop",
                       bar("pnlJZBtn", {"btnJZAdd", "btnJZInsert", "btnJZDel", "btnJZDelAll"},
                           excel("btnJZeXPORT", "导出EXCEL", 201), excel("btnJZImport", "导入EXCEL", 202)),
                       "DataViewJZGC",
                       {"pnljzb", "cxspltrjz", "CxPCjzb", "CxTSJZDEHL", "CxTSJZDEQF", "pnlJZR", "pnlJZQFR",
                        "DataViewJZ_DEHL", "DataViewJZ_DEQF",
                        {"btnJDEHLAdd", "btnJDEHLInsert", "btnJDEHLDel", "btnJDEHLDelAll"},
                        {"btnJZDEQFAdd", "btnJZDEQFInert", "btnJZDEQFDel", "btnJZDEQFDelALL"}}),
              billPage("CxTSJDGC", "机电设备及安装工程", "pnljdTop",
                       bar("pnlJDBtn", {"btnJDAdd", "btnJDInsert", "btnJDDel", "btnJDDelAll"},
                           excel("btnJDExport", "导出EXCEL", 201), excel("btnJDImport", "导入EXCEL", 202)),
                       "DataViewJDGC",
                       {"pnljdb", "cxspltrjd", "CxPCjdb", "CxTSJDDEHL", "CxTSJDDEQF", "pnlJDR", "pnlJD_R",
                        "DataViewJD_DEHL", "DataViewJD_DEQF",
                        {"btnJDDEHLAdd", "btnJDDEHLInsert", "btnJDDEHLDel", "btnJDDEHLDelAll"},
                        {"btnJDDEQFAdd", "btnJDDEQFInsert", "btnJDDEQFDel", "btnJDDEQFDelAll"}}),
              billPage("CxTSJSGC", "金属结构及安装工程", "pnljsTop",
                       bar("pnlJSBtn", {"btnJSAdd", "btnJSInsert", "btnJSDel", "btnJSDelAll"},
                           excel("btnJSExport", "导出EXCEL", 201), excel("btnJSImport", "导入EXCEL", 202)),
                       "DataViewJSGC",
                       {"pnljsb", "cxspltrjs", "CxPCjsb", "CxTSJSDEHL", "CxTSJSDEQF", "pnlJSR", "pnlJS_R",
                        "DataViewJS_DEHL", "DataViewJS_DEQF",
                        {"btnJSDEHLAdd", "btnJSDEHLInsert", "btnJSDEHLDel", "btnJSDEHLDelAll"},
                        {"btnJSDEQFADD", "btnJSDEQFInsert", "btnJSDEQFDel", "btnJSDEQFDelAll"}})})}));

  {
    // The measures page has the bill-page shape but sits directly on the main page control, with
    // its bar one panel below the top panel.
    std::vector<Widget> cs{panel("pnlCSXMTop", {bar("pnlCSXMBtn", {"btnFDJCSAdd", "btnFDJCSInsert", "btnFDJCSDel",
                                                                   "btnFDJCSDelAll"},
                                                     excel("btnFDJCSExport", "导出EXCEL", 201),
                                                     excel("btnFDJCSImport", "导入EXCEL", 202))}),
                           grid("DataViewCSXM")};
    for (auto& w : subArea({"pnlCSXM", "cxspltrjzcxspltrcs", "CxPCcsb", "CxTSCSDEHL", "CxTSCSDEQF", "pnlCSr",
                            "pnlCS_R", "DataViewCS_DEHL", "DataViewCS_DEQF",
                            {"btnFDJCSDEHLAdd", "btnFDJCSDEHLInsert", "btnFDJCSDEHLDel", "btnFDJCSDEHLDelAll"},
                            {"btnFDJCSDEQFAdd", "btnFDJCSDEQFInsert", "btnFDJCSDEQFDel", "btnFDJCSDEQFDelAll"}}))
      cs.push_back(std::move(w));
    main.push_back(page("CxTCSXM", "措施项目", std::move(cs)));
  }

  // A page with one six-button bar (export 301, import 302, captions given) above one grid.
  auto simple = [](std::string name, std::string caption, std::string barName, RowButtons b, std::string ex,
                   std::string exCaption, std::string im, std::string imCaption, std::string gridName) {
    return page(std::move(name), std::move(caption),
                {bar(std::move(barName), b, button(std::move(ex), std::move(exCaption), 301),
                     button(std::move(im), std::move(imCaption), 302)),
                 grid(std::move(gridName))});
  };
  main.push_back(simple("CxTSqtxm", "其他项目", "pnlqtxmBtn", {"btnQTAdd", "btnQTInsert", "btnQTDel", "btnQTDelAll"},
                        "btnQTExport", "导出其他", "btnQTImport", "导入其他", "DataViewqtxm"));
  main.push_back(simple("CxTSlxxm", "零星工作", "pnllxxmBtn", {"btnLXAdd", "btnLXInsert", "btnLXDel", "btnLXDelAll"},
                        "btnLXExport", "导出零星", "btnLXImport", "导入零星", "DataViewlxxm"));
  main.push_back(simple("CxTSgchz", "工程汇总", "pnlgchzBtn", {"btnHZAdd", "btnHZInsert", "btnHZDel", "btnHZDelAll"},
                        "btnHZExport", "导出汇总", "btnHZImport", "导入汇总", "DataViewgchz"));

  // Bars here hold only the four row buttons, matching the size 4 the button pass uses on this
  // page. Names come from the prefix, e.g. "CJHZ" gives pnlCJHZBtn and btnCJHZAdd; only "ZYCL"
  // spells its add button with "ADD".
  auto rcjPage = [](std::string name, std::string caption, std::string prefix, std::string gridName) {
    return page(std::move(name), std::move(caption),
                {bar("pnl" + prefix + "Btn", {"btn" + prefix + (prefix == "ZYCL" ? "ADD" : "Add"), "btn" + prefix + "Insert",
                                              "btn" + prefix + "Del", "btn" + prefix + "DelAll"}),
                 grid(std::move(gridName))});
  };
  main.push_back(page("CxTSrcj", "工料分析",
                      {pages("CxPCrcj", {rcjPage("CxTSzycl", "主要材料", "ZYCL", "DataViewRcjzycl"),
                                         rcjPage("CxTScjhz", "人材机汇总", "CJHZ", "DataViewRcjhz"),
                                         rcjPage("CxTSjgcl", "甲供材料", "JGCL", "DataViewRcjjgcl"),
                                         rcjPage("CxTSjgjx", "甲供机械", "JGJX", "DataViewRcjjgjx"),
                                         rcjPage("CxTSphb", "混凝土砂浆配合比", "PHB", "DataViewRcjphb"),
                                         rcjPage("CxTSjxtb", "施工机械台班", "jxtb", "DataViewRcjjxtb")})}));

  // One page with a button bar, then four pages that hold only a grid.
  main.push_back(page("CxTSFB", "风水电",
                      {pages("CxPCFB", {simple("CxTSFDJ", "风单价", "pnlFDJBtn",
                                               {"btnFDJAdd", "btnFDJInsert", "btnFDJDel", "btnFDJDelAll"}, "btnFDJExport",
                                               "导出模板", "btnFDJImport", "导入模板", "DataViewFDJ"),
                                        page("CxTSSDJ", "水单价", {grid("DataViewSDJ")}),
                                        page("CxTSDDJ", "电单价", {grid("DataViewDDJ")}),
                                        page("CxTSSSL", "砂石料", {grid("DataViewSSL")}),
                                        page("CxTSSSLGX", "砂石料工序", {grid("DataViewSSLGX")})})}));
  main.push_back(page("CxTSqtzyxm", "其他专业项目", {grid("DataViewqtzyxm")}));
  // The root page control is CxPCMain; the configuration passes start from this node.
  return pages("CxPCMain", std::move(main));
}

namespace {
// Builds a menu entry; separator stays false.
MenuItem item(std::string name, std::string caption, std::vector<MenuItem> items = {}) {
  MenuItem m;
  m.name = std::move(name);
  m.caption = std::move(caption);
  m.items = std::move(items);
  return m;
}
// Separators carry no name and the menu dialog skips them.
MenuItem separator() {
  MenuItem m;
  m.separator = true;
  return m;
}
}  // namespace

// Five top-level menus with their sub-items; the menu dialog gives each top menu depth 0 and its
// items depth 1.
std::vector<MenuItem> mainMenuBarLayout() {
  return {
      item("TbxSubFile", "文件",
           {item("TbxNew", "新建"), item("TbxOpen", "打开"), item("TbxSave", "保存"), item("TbxSaveF", "保存标书"),
            item("TbxClose", "关闭"), separator(), item("TBXBS", "生成标书"), item("TbxExport", "导出标书"),
            item("TbxImport", "导入标书"), separator(), item("TbxMeunSet", "菜单设置"), item("TbxFrmSet", "插页设置"),
            item("TbxRowSet", "列设置"), item("TbxStyle", "风格设置"), item("TbxLock", "修改单元锁定内容"), separator(),
            item("TbxExit", "退出")}),
      item("TbxSubWrite", "刻录", {item("TbxWrite", "刻录")}),
      item("TbxSubReport", "报表",
           {item("SpTBXSubmenuItem1", "招标报表"), item("SpTBXSubmenuItem2", "投标报表")}),
      item("TbxSubWindow", "窗口",
           {item("Tbxcascade", "层叠窗口"), item("TbxHorizontal", "水平排列"), item("TbxVertical", "垂直排列")}),
      item("TbxSubHelp", "帮助",
           {item("TbxHelp", "帮助"), item("TbxHomePage", "公司主页"), item("TbxUpdate", "检查更新"), separator(),
            item("bx6", "关于")}),
  };
}

// A flat list with separators between groups; the dialog lists each non-separator item as one row
// at depth 0.
std::vector<MenuItem> mainToolbarLayout() {
  return {item("TspNew", "新建"), item("TspOpen", "打开"), item("TspSave", "保存"), item("TspColse", "关闭"),
          separator(), item("TspImport", "导入标准接口数据"), item("TspImportOther", "导入其他专业组价明细"),
          item("TspExport", "导出标准接口数据"), separator(), item("TspSetPS", "设置评审"),
          item("TspCalCheck", "计算性检查"), item("TspCheck", "规范性检查"), separator(),
          item("TspReport", "报表打印"), item("TspFile", "生成标书"), item("TspBrowserPDF", "浏览PDF"),
          item("TspKL", "刻录"), separator(), item("TspDH", "项目导航栏"), item("TspExit", "退出")};
}

}  // namespace varnok
