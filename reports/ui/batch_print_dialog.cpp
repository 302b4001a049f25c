/*
 * Shows the batch-print settings for a TPrintReport object: a tree of project nodes on the left
 * and checkable report lists in tender and bid tabs on the right. The batch object holds the state
 * (focused node, list entries and their checks, the active tab) and the dialog mirrors it:
 * choosing a node calls focusNode, then refills both lists and repaints the tree, while check
 * changes are written back by syncChecks. The filling_ flag keeps a refill from being taken as
 * user edits. Preview, print and double-click run inside guarded, so a failed report shows a
 * message and the dialog stays open.
 */
#include "reports/ui/batch_print_dialog.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/errors.h"
#include "shell/main_frame_menus.h"

namespace varnok::reports::ui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
// Each tree item carries its node number in this role: the root kRootNode, the children their
// index from 0 to nodeCount minus 1.
constexpr int kNodeRole = Qt::UserRole;

// A failed report ends its command with its message; the dialog stays usable.
template <typename F>
void guarded(UiPort& ui, F&& work) {
  // VarnokError messages reach the user unchanged; any other standard exception shows the general
  // message, and an exception not derived from std::exception is not caught here.
  try {
    work();
  } catch (const VarnokError& e) {
    ui.info(e.what(), "提示");
  } catch (const std::exception&) {
    ui.info(kUnexpectedErrorMessage, "提示");
  }
}

QListWidget* makeList(const char* name) {
  auto* list = new QListWidget;
  list->setObjectName(QString::fromUtf8(name));
  QFont f(QStringLiteral("宋体"));
  f.setPointSize(10);
  list->setFont(f);
  // The custom policy lets listMenu offer the selection commands on right-click.
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setSpacing(2);
  return list;
}

// The button's face shows the colour; its text stays readable on it.
void paintSwatch(QPushButton* button, Rgb colour) {
  // Example: the default 0xC0C0C0 gives lightness 192, above 128, so the label is black; 0x000080
  // gives lightness 64 and white text.
  const QColor c((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
  const QColor text = c.lightness() > 128 ? Qt::black : Qt::white;
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid #808080; padding: 2px 6px; }")
                            .arg(c.name(), text.name()));
}
}  // namespace

BatchPrintDialog::BatchPrintDialog(TPrintReport& batch, ReportEnvironment& env, QWidget* parent)
    : QDialog(parent), batch_(batch), env_(env) {
  setObjectName(QStringLiteral("PrintReport"));
  setWindowTitle(QStringLiteral("批量打印设置"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  tree_ = new QTreeWidget;
  tree_->setObjectName(QStringLiteral("VirTree"));
  tree_->setHeaderHidden(true);
  tree_->setMinimumWidth(200);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setStyleSheet(QStringLiteral("QTreeView::item { height: 26px; }"));
  // Children are added in node order under this root, so root->child(i) is node i, which the
  // constructor's focus step relies on.
  auto* root = new QTreeWidgetItem(tree_, {qs(batch_.nodeCaption(kRootNode))});
  root->setData(0, kNodeRole, kRootNode);
  for (int i = 0; i < batch_.nodeCount(); ++i) {
    auto* item = new QTreeWidgetItem(root, {qs(batch_.nodeCaption(i))});
    item->setData(0, kNodeRole, i);
  }
  root->setExpanded(true);

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("PageControl"));
  tenderList_ = makeList("chklstZB");
  bidList_ = makeList("chklstTB");
  // A bid installation has no tender forms to offer: only the bid tab is there.
  if (batch_.tenderTabVisible()) tabs_->addTab(tenderList_, QStringLiteral("招标报表"));
  else tenderList_->setParent(this), tenderList_->hide();
  // The bid tab is added after the tender tab, so tab 0 is tender when that tab is shown and bid
  // otherwise; the hidden tender list stays a child of the dialog so fillLists and syncChecks can
  // still use it.
  tabs_->addTab(bidList_, QStringLiteral("投标报表"));
  tabs_->setCurrentIndex(0);
  batch_.setTenderTabActive(batch_.tenderTabVisible());

  colour_ = new QPushButton(QStringLiteral("水印\n颜色"));
  colour_->setObjectName(QStringLiteral("clrWatermark"));
  colour_->setToolTip(QStringLiteral("水印颜色"));
  colour_->setFixedSize(56, 44);
  paintSwatch(colour_, env_.watermarkColor);
  preview_ = new QPushButton(QStringLiteral("报表预览"));
  preview_->setObjectName(QStringLiteral("btnPreview"));
  print_ = new QPushButton(QStringLiteral("打印"));
  print_->setObjectName(QStringLiteral("btnPrint"));
  auto* exit = new QPushButton(QStringLiteral("退出"));
  exit->setObjectName(QStringLiteral("btnExit"));
  // Where printing is not allowed the print button goes and preview takes its place.
  print_->setVisible(batch_.printButtonVisible());

  auto* right = new QVBoxLayout;
  right->addWidget(tabs_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(colour_);
  buttons->addStretch(1);
  buttons->addWidget(preview_);
  buttons->addWidget(print_);
  buttons->addWidget(exit);
  right->addLayout(buttons);
  auto* main = new QHBoxLayout(this);
  main->addWidget(tree_, 2);
  main->addLayout(right, 3);
  resize(760, 540);

  // Every change of the current item, including the one set at the end of the constructor,
  // refocuses the batch object and refills the lists.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) focusNode(item->data(0, kNodeRole).toInt());
  });
  // Right-click only makes the node under the cursor current; the tree has no menu of its own.
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (auto* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
  });
  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int) { batch_.setTenderTabActive(tabs_->currentWidget() == tenderList_); });
  for (auto* list : {tenderList_, bidList_}) {
    // itemChanged also fires for each item added and checked during fillLists, which is why
    // syncChecks tests filling_.
    connect(list, &QListWidget::itemChanged, this, [this, list] { syncChecks(list); });
    connect(list, &QListWidget::customContextMenuRequested, this, [this, list](const QPoint& at) { listMenu(list, at); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list](QListWidgetItem* item) {
      guarded(env_.ui, [&] { batch_.doubleClick(item->text().toStdString(), list == tenderList_); });
    });
  }
  connect(colour_, &QPushButton::clicked, this, [this] {
    const Rgb c = env_.watermarkColor;
    const QColor chosen = QColorDialog::getColor(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), this,
                                                 QStringLiteral("水印颜色"));
    // A cancelled dialog returns an invalid colour and keeps the current one; a chosen colour is
    // packed back into 0xRRGGBB.
    if (chosen.isValid())
      setWatermarkColour(static_cast<Rgb>(chosen.red()) << 16 | static_cast<Rgb>(chosen.green()) << 8 |
                         static_cast<Rgb>(chosen.blue()));
  });
  connect(preview_, &QPushButton::clicked, this, &BatchPrintDialog::previewSelected);
  connect(print_, &QPushButton::clicked, this, &BatchPrintDialog::printChecked);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);

  // The current sub-project's node is focused (the root when there is none).
  const int focused = batch_.focusedNode();
  // A node number with no child item falls back to the root.
  QTreeWidgetItem* start = focused == kRootNode ? root : root->child(focused);
  tree_->setCurrentItem(start ? start : root);
  fillLists();
  paintNodes();
}

void BatchPrintDialog::focusNode(int node) {
  batch_.focusNode(node);
  fillLists();
  paintNodes();
}

void BatchPrintDialog::fillLists() {
  // Rows are rebuilt from the batch object's entries in their order, so row i is entry i, which
  // syncChecks relies on.
  filling_ = true;
  const auto fill = [](QListWidget* list, const std::vector<ListEntry>& entries) {
    list->clear();
    for (const auto& e : entries) {
      auto* item = new QListWidgetItem(qs(e.name), list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
    }
  };
  fill(tenderList_, batch_.tenderList());
  fill(bidList_, batch_.bidList());
  filling_ = false;
}

// The focused node is drawn larger, bold and blue; the root, the only item without a parent, is
// always bold.
void BatchPrintDialog::paintNodes() {
  const int focused = batch_.focusedNode();
  std::function<void(QTreeWidgetItem*)> paint = [&](QTreeWidgetItem* item) {
    const bool isFocused = item->data(0, kNodeRole).toInt() == focused;
    QFont f = tree_->font();
    f.setPointSize(isFocused ? 13 : 11);
    f.setBold(isFocused || !item->parent());
    item->setFont(0, f);
    item->setForeground(0, isFocused ? QBrush(Qt::blue) : QBrush(Qt::black));
    for (int i = 0; i < item->childCount(); ++i) paint(item->child(i));
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) paint(tree_->topLevelItem(i));
}

// Copies each row's check state to the entry at the same index, stopping at the shorter of list
// and entries.
void BatchPrintDialog::syncChecks(QListWidget* list) {
  if (filling_) return;
  auto& entries = list == tenderList_ ? batch_.tenderList() : batch_.bidList();
  for (int i = 0; i < list->count() && i < static_cast<int>(entries.size()); ++i)
    entries[static_cast<size_t>(i)].checked = list->item(i)->checkState() == Qt::Checked;
}

QListWidget* BatchPrintDialog::visibleList() const { return batch_.visibleIsTender() ? tenderList_ : bidList_; }

// The commands change the batch object's entries, not the widgets, which is why the lists are
// refilled after the menu closes.
void BatchPrintDialog::listMenu(QListWidget* list, const QPoint& at) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("全部选中(&X)"), this, [this] { batch_.selectAll(); });
  menu.addAction(QStringLiteral("全部不选(&Y)"), this, [this] { batch_.selectNone(); });
  menu.addAction(QStringLiteral("反转选中(&Z)"), this, [this] { batch_.invertSelection(); });
  menu.exec(list->viewport()->mapToGlobal(at));
  // The marks the batch object now holds, without losing the row the user stands on.
  const int row = list->currentRow();
  fillLists();
  list->setCurrentRow(row);
}

void BatchPrintDialog::previewSelected() {
  // The button stays disabled while the report runs, so a second click cannot start another
  // preview; a list with no current row passes -1.
  preview_->setEnabled(false);
  // In bid mode the preview always takes the bid list.
  QListWidget* list = batch_.tender() && batch_.visibleIsTender() ? tenderList_ : bidList_;
  guarded(env_.ui, [&] { batch_.preview(list->currentRow()); });
  preview_->setEnabled(true);
}

void BatchPrintDialog::printChecked() {
  // Disabled while the batch prints, for the same reason as the preview button.
  print_->setEnabled(false);
  guarded(env_.ui, [&] { batch_.print(); });
  print_->setEnabled(true);
}

// The colour is kept in the shared environment, so later runs pass it to the device when they
// paint the watermark picture.
void BatchPrintDialog::setWatermarkColour(Rgb colour) {
  env_.watermarkColor = colour;
  paintSwatch(colour_, colour);
}

}  // namespace varnok::reports::ui
