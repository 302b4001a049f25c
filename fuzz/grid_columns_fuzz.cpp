// Any bytes as GridColumns.ini: the bill-item grid is configured, bound, filled and committed
// without reading outside its columns, whatever the orders, kinds and field names say.
#include <cstdint>
#include <string_view>

#include "data/data_list.h"
#include "shell/ui_port.h"
#include "window/column_config.h"
#include "window/data_control.h"
#include "window/window_config.h"

namespace {
class NoUi : public varnok::UiPort {
 public:
  void info(const std::string&, const std::string&) override {}
  varnok::DialogResult askOkCancel(const std::string&, const std::string&) override { return varnok::DialogResult::Ok; }
  varnok::DialogResult askYesNo(const std::string&, const std::string&) override { return varnok::DialogResult::Yes; }
  varnok::DialogResult askYesNoCancel(const std::string&, const std::string&) override {
    return varnok::DialogResult::Yes;
  }
  std::string chooseOpenFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string chooseSaveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
  void busyShow(const std::string&, int) override {}
  void busySetTitle(const std::string&) override {}
  void busyStep(int) override {}
  void busyClose() override {}
  void progressCreate(const std::string&) override {}
  void progressStart(int) override {}
  void progressSetPosition(int) override {}
  void progressSetCaption(const std::string&) override {}
  int progressPosition() const override { return 0; }
  void progressClose() override {}
  void processEvents() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const auto ini = IniFile::fromText(std::string_view(reinterpret_cast<const char*>(data), size));
  NoUi ui;
  EditMode mode{false, false};
  TFBFXDataList list;
  for (int i = 0; i < 3; ++i) {
    list.add();
    list.billItem(i).normContents().add();
  }
  auto grid = createGrid(*findGrid("DataViewJZGC"));
  auto normGrid = createGrid(*findGrid("DataViewJZ_DEHL"));
  auto feeGrid = createGrid(*findGrid("DataViewJZ_DEQF"));
  TDEHLDataControl norm(ui, mode);
  TDEQFDataControl fee(ui, mode);
  TFBFXDataControl bill(&list, norm, fee, ui, mode);
  bill.Bind(*grid, ini);
  norm.Bind(*normGrid, ini);
  fee.Bind(*feeGrid, ini);
  TDataControl* b[] = {&bill};
  applyColumns(*grid, b, ini, ColumnMode::Bid);
  TDataControl* n[] = {&norm};
  applyColumns(*normGrid, n, ini, ColumnMode::Bid);
  installEditingGuard(*grid, mode);
  bill.LoadRows();
  for (int c = 0; c < grid->columnCount(); ++c) grid->edit(0, c, "1");
  norm.AddRow();
  bill.SaveRows();
  bill.DeleteAll();
  (void)checkGridSection(*findGrid("DataViewJZGC"), ini);
  (void)openColumnDialog(*grid, BindingKind::BillItems, ini, 22);
  return 0;
}
