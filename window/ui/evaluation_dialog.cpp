/*
 * Builds a dialog over a TEvaluationSettings object that it only references. The left side holds a
 * tree of the root and its sub-projects. The right side has one tab per EvaluationPage, each a
 * QTableView over a GridItemModel that wraps that page's grid in the settings. While the dialog is
 * open, tree and tab changes are written straight back into the settings through focusNode and
 * setPage, and OK calls the settings' accept before closing. The models are owned in models_,
 * while the views are reparented into the tab widget, so the destructor detaches each view first.
 */
#include "window/ui/evaluation_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "window/ui/grid_item_model.h"

namespace varnok::ui {

EvaluationDialog::EvaluationDialog(TEvaluationSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), tree_(new QTreeWidget), pages_(new QTabWidget) {
  setObjectName(QStringLiteral("frmSetEvaluate"));
  setWindowTitle(QString::fromUtf8(TEvaluationSettings::kCaption));
  tree_->setHeaderHidden(true);
  tree_->setStyleSheet(QStringLiteral("QTreeView::item { height: 26px; }"));
  auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(settings_.rootCaption())});
  // The root carries kRootNode as its user data and each sub-project carries its index i, so the
  // currentItemChanged handler can pass either to focusNode unchanged.
  root->setData(0, Qt::UserRole, TEvaluationSettings::kRootNode);
  QFont bold = tree_->font();
  bold.setBold(true);
  root->setFont(0, bold);
  for (int i = 0; i < settings_.subProjectCount(); ++i) {
    auto* item = new QTreeWidgetItem(root, {QString::fromStdString(settings_.copy(i).name)});
    item->setData(0, Qt::UserRole, i);
  }
  root->setExpanded(true);

  for (int p = 0; p < kEvaluationPageCount; ++p) {
    const auto page = static_cast<EvaluationPage>(p);
    auto& grid = settings_.grid(page);
    // Each page's model is created in place in models_, indexed by the page's enum value, and
    // keeps observing that grid until the dialog is destroyed.
    models_[static_cast<size_t>(p)] = std::make_unique<GridItemModel>(grid);
    auto* model = models_[static_cast<size_t>(p)].get();
    // No binding is ever set on these models, so this list names the only check-box column:
    // kEvalMaterialCheckColumn on the materials page, kEvalBillCheckColumn on every other page.
    model->setCheckColumns({page == EvaluationPage::MainMaterials ? kEvalMaterialCheckColumn : kEvalBillCheckColumn});
    auto* view = new QTableView;
    view->setModel(model);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < grid.columnCount(); ++c) {
      // Hidden columns stay in the model; only the view skips them.
      view->setColumnHidden(c, !grid.column(c).visible);
      const auto& caption = grid.column(c).caption;
      // Item codes are twelve digits; names and features take what is left.
      view->setColumnWidth(c, caption == "序号" ? 50 : caption == "编号" ? 130 : caption == "名称" || caption == "项目特征" ? 220 : 90);
    }
    // Runs after the caption loop, so the check column gets 140 whatever width its caption
    // matched.
    view->setColumnWidth(page == EvaluationPage::MainMaterials ? kEvalMaterialCheckColumn : kEvalBillCheckColumn, 140);
    tables_[static_cast<size_t>(p)] = view;
    pages_->addTab(view, QString::fromUtf8(kEvaluationPageCaptions[static_cast<size_t>(p)]));
  }
  // Set before the currentChanged connection below, so opening on the stored page does not write
  // it back to the settings.
  pages_->setCurrentIndex(static_cast<int>(settings_.page()));

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(tree_);
  split->addWidget(pages_);
  // The tables take any extra width, while the tree starts at 200 of 1000 pixels.
  split->setStretchFactor(1, 1);
  split->setSizes({200, 800});
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addWidget(buttons);
  resize(1100, 600);

  // The focused sub-project's node, as the core chose it.
  if (settings_.focusedNode() >= 0 && settings_.focusedNode() < root->childCount())
    tree_->setCurrentItem(root->child(settings_.focusedNode()));
  // Connected after the initial current item is set, so that initial choice neither calls
  // focusNode nor restyles the items.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) settings_.focusNode(item->data(0, Qt::UserRole).toInt());
    QFont f = tree_->font();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
      const bool focused = *it == item;
      // Top-level items stay bold; the current item is bold, 13 pt and blue, and every other item
      // is 11 pt and black.
      f.setBold(focused || !(*it)->parent());
      f.setPointSize(focused ? 13 : 11);
      (*it)->setFont(0, f);
      (*it)->setForeground(0, focused ? QBrush(Qt::blue) : QBrush(Qt::black));
    }
  });
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int index) { settings_.setPage(static_cast<EvaluationPage>(index)); });
}

EvaluationDialog::~EvaluationDialog() {
  // The views let go of the models before the models stop observing the core's grids.
  for (auto* view : tables_) view->setModel(nullptr);
}

void EvaluationDialog::accept() {
  // Cancel goes through QDialog::reject, which is not overridden here, so only OK reaches
  // settings_.accept().
  settings_.accept();
  QDialog::accept();
}

}  // namespace varnok::ui
