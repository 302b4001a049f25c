/*
 * Shows one check model in a window: a header with the result text, tips, progress bar, two grade
 * pictures and the run button, then a rule-list tab and a detail tab that holds a filter combo and
 * a findings tree. Every user action goes through guarded, which turns a thrown error into a
 * message box. Actions go to the model or to the hooks; afterwards the window reads the model
 * back. showState refreshes the header, the buttons and the per-rule statuses, and rebuildFindings
 * rebuilds the findings tree. placeClearOf is a separate geometry helper for keeping a located row
 * in sight.
 */
#include "checks/ui/check_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/errors.h"
#include "shell/main_frame_menus.h"
#include "shell/ui_port.h"

namespace varnok::checks::ui {

namespace {
// fromStdString reads the bytes as UTF-8, so every model string shown here must be UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }
// Role under which each findings item stores, on its group column, its position in nodes_.
constexpr int kNodeRole = Qt::UserRole;
const QColor kGroupBackground(0xE8, 0xFF, 0xFF);  // the group rows' colour 16777192 (BGR)
// Indexed by model_.grade() in showState, so the grade must lie in 0..3: black, green, blue, red.
const QColor kGradeColours[] = {Qt::black, QColor(0, 128, 0), Qt::blue, Qt::red};

// Shared setup of both trees; the last column stretches to the remaining width.
QTreeWidget* makeTree(const char* name, const QStringList& headers) {
  auto* t = new QTreeWidget;
  t->setObjectName(QString::fromUtf8(name));
  t->setHeaderLabels(headers);
  t->setAlternatingRowColors(false);
  t->setUniformRowHeights(true);
  t->header()->setStretchLastSection(true);
  return t;
}
}  // namespace

// mode_ is copied once, so mode() keeps the construction-time value even if the model's mode
// changes later. WA_DeleteOnClose makes the window delete itself when it closes. buildRules must
// run before refresh, because showState writes statuses into the children of the rule root that
// buildRules creates.
CheckWindow::CheckWindow(TCheckWindowModel& model, UiPort& ui, CheckWindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), ui_(ui), hooks_(std::move(hooks)), mode_(model.mode()) {
  setObjectName(QStringLiteral("frmCheckResult"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(qs(model_.caption()));

  run_ = new QPushButton;
  run_->setObjectName(QStringLiteral("btn"));
  run_->setMinimumSize(110, 40);
  QFont big = run_->font();
  big.setPointSize(big.pointSize() + 2);
  big.setBold(true);
  run_->setFont(big);
  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("Pgsbar"));
  bar_->setTextVisible(false);
  result_ = new QLabel;
  result_->setObjectName(QStringLiteral("lblResult"));
  result_->setFont(big);
  tips_ = new QLabel;
  tips_->setObjectName(QStringLiteral("lblCheckTips"));
  tips_->setWordWrap(true);
  left_ = new QLabel;
  left_->setObjectName(QStringLiteral("imgLeft"));
  right_ = new QLabel;
  right_->setObjectName(QStringLiteral("imgRight"));

  auto* head = new QHBoxLayout;
  head->addWidget(left_);
  auto* texts = new QVBoxLayout;
  texts->addWidget(result_);
  texts->addWidget(tips_);
  texts->addWidget(bar_);
  head->addLayout(texts, 1);
  head->addWidget(right_);
  head->addWidget(run_);

  // The header order must match RuleColumn. CheckType and Expression stay hidden and only carry
  // data.
  rules_ = makeTree("IndexCheckList", {QStringLiteral(""), QStringLiteral("CheckType"), QStringLiteral("描述"),
                                       QStringLiteral("Expression"), QStringLiteral("名称"), QStringLiteral("修正"),
                                       QStringLiteral("结果")});
  rules_->setColumnHidden(ColCheckType, true);
  rules_->setColumnHidden(ColExpression, true);
  // refresh applies this again, so the column follows the model after the window is reopened.
  rules_->setColumnHidden(ColRuleRepair, !model_.mustRepairColumnShown());
  rules_->setColumnWidth(ColIndex, 90);
  rules_->setColumnWidth(ColDescription, 330);
  rules_->setColumnWidth(ColRuleName, 200);
  rules_->setColumnWidth(ColRuleRepair, 60);

  auto* detail = new QWidget;
  filter_ = new QComboBox;
  filter_->setObjectName(QStringLiteral("cbb"));
  filter_->setMinimumWidth(260);
  auto* hint = new QLabel(QStringLiteral("双击能自动定位到错误(异常)位置"));
  hint->setStyleSheet(QStringLiteral("color: #b00000;"));
  // The header order must match FindingColumn. ColTableId is first and hidden, which is why the
  // tree branches are moved onto ColGroup.
  findings_ = makeTree("CheckList", {QStringLiteral("TableId"), QStringLiteral("项目名称"), QStringLiteral("CheckName"),
                                     QStringLiteral("行号"), QStringLiteral("编码"), QStringLiteral("名称"),
                                     QStringLiteral("填报值"), QStringLiteral("计算值"), QStringLiteral("MustRepear"),
                                     QStringLiteral("shuju"), QStringLiteral("module"), QStringLiteral("sprjid")});
  // The hidden columns still hold data; locate reads ColShuju to tell findings from groups.
  for (int c : {ColTableId, ColCheckName, ColMustRepair, ColShuju, ColModule, ColSprjid}) findings_->setColumnHidden(c, true);
  // The first column is a hidden one: the branches hang in the group names.
  findings_->setTreePosition(ColGroup);
  findings_->setColumnWidth(ColGroup, 240);
  findings_->setColumnWidth(ColRow, 50);
  findings_->setColumnWidth(ColCode, 120);
  findings_->setColumnWidth(ColName, 200);
  findings_->setColumnWidth(ColValue, 110);
  preview_ = new QPushButton(QStringLiteral("预览"));
  preview_->setObjectName(QStringLiteral("btnPreview"));
  repair_ = new QPushButton(QStringLiteral("修正"));
  repair_->setObjectName(QStringLiteral("btnRepair"));
  excel_ = new QPushButton(QStringLiteral("导出到Excel"));
  excel_->setObjectName(QStringLiteral("btnExcel"));
  excel_->hide();
  auto* close = new QPushButton(QStringLiteral("关闭"));
  close->setObjectName(QStringLiteral("btnClose"));
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filter_);
  filterRow->addWidget(hint, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(excel_);
  buttons->addWidget(preview_);
  buttons->addWidget(repair_);
  buttons->addWidget(close);
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->addLayout(filterRow);
  detailLayout->addWidget(findings_, 1);
  detailLayout->addLayout(buttons);

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("cxPageControl"));
  tabs_->addTab(rules_, QStringLiteral("检查类目"));
  tabs_->addTab(detail, QStringLiteral("详细"));

  auto* main = new QVBoxLayout(this);
  main->addLayout(head);
  main->addWidget(tabs_, 1);
  resize(960, 640);

  connect(run_, &QPushButton::clicked, this, &CheckWindow::runChecks);
  // A changed filter rebuilds the findings. buildRules blocks the combo's signals while it refills
  // the combo, so that refill causes no rebuild.
  connect(rules_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { showRule(item); });
  connect(findings_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { locate(item); });
  connect(filter_, &QComboBox::currentIndexChanged, this, [this] { rebuildFindings(); });
  connect(repair_, &QPushButton::clicked, this, &CheckWindow::repair);
  connect(preview_, &QPushButton::clicked, this, [this] {
    // The preview runs only when the hook is set, and its errors are reported like any other
    // action's.
    if (hooks_.preview) guarded([this] { hooks_.preview(); });
  });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  buildRules();
  refresh();
}

// The VarnokError handler comes first so that its own text is shown. Any other std::exception
// shows kUnexpectedErrorMessage. Exceptions not derived from std::exception pass through.
template <typename F>
void CheckWindow::guarded(F&& work) {
  // The program's general handling: the message of a failure, nothing more.
  try {
    work();
  } catch (const VarnokError& e) {
    ui_.info(e.what(), "提示");
  } catch (const std::exception&) {
    ui_.info(kUnexpectedErrorMessage, "提示");
  }
}

// Builds one root with a child per rule, in model order; child i shows i+1. showState maps
// statuses[i] to child i, so the two orders must agree. The filter gets an empty first entry, then
// one entry per rule name.
void CheckWindow::buildRules() {
  rules_->clear();
  auto* root = new QTreeWidgetItem(rules_, {QStringLiteral("工程项目")});
  QFont bold = rules_->font();
  bold.setBold(true);
  root->setFont(ColIndex, bold);
  const auto& rules = model_.rules();
  for (size_t i = 0; i < rules.size(); ++i) {
    const auto& r = rules[i];
    auto* item = new QTreeWidgetItem(root);
    item->setText(ColIndex, QString::number(i + 1));
    item->setText(ColCheckType, qs(r.CheckType));
    item->setText(ColDescription, qs(r.Description));
    item->setText(ColExpression, qs(r.Expression));
    item->setText(ColRuleName, qs(r.Name));
    item->setText(ColRuleRepair, r.MustRepear ? QStringLiteral("修正") : QStringLiteral("不修正"));
    item->setToolTip(ColDescription, qs(r.Description));
  }
  root->setExpanded(true);
  QSignalBlocker block(filter_);
  filter_->clear();
  filter_->addItem(QString());
  for (const auto& r : rules) filter_->addItem(qs(r.Name));
}

// Called after the model was reopened; it refreshes the caption, the repair column, the state and
// the findings.
void CheckWindow::refresh() {
  setWindowTitle(qs(model_.caption()));
  rules_->setColumnHidden(ColRuleRepair, !model_.mustRepairColumnShown());
  showState();
  rebuildFindings();
}

// Recomputes every header widget and button from the model, then colours the status column of each
// rule row.
void CheckWindow::showState() {
  run_->setText(qs(model_.buttonCaption()));
  const bool busy = model_.busy();
  run_->setEnabled(!busy);
  tabs_->setEnabled(!busy);
  filter_->setEnabled(model_.hasRun());
  // The repair writes calculated values back into the open sub-project: offered for the
  // calculation checks once a run found something.
  repair_->setVisible(model_.mode() == 0);
  repair_->setEnabled(model_.canRepair());
  // Qt shows a busy indicator when the maximum is 0, so the maximum is at least 1: a
  // progressMaximum of 0 becomes 1.
  bar_->setMaximum(std::max(model_.progressMaximum(), 1));
  // After a run the bar is full. Before one, the position is clamped, so a maximum of 10 with
  // position 12 shows 10.
  bar_->setValue(model_.hasRun() ? bar_->maximum() : std::min(model_.progressPosition(), bar_->maximum()));
  result_->setText(qs(model_.resultText()));
  result_->setStyleSheet(model_.hasRun() ? QStringLiteral("color: %1;").arg(kGradeColours[model_.grade()].name())
                                         : QString());
  tips_->setText(qs(model_.tipsText()));
  tips_->setStyleSheet(model_.hasRun() ? QStringLiteral("color: #008000;") : QString());
  // An empty path clears the picture and hides its label.
  const auto [leftPicture, rightPicture] = model_.gradePictures();
  left_->setPixmap(leftPicture.empty() ? QPixmap() : QPixmap(QString::fromStdString(leftPicture.string())));
  right_->setPixmap(rightPicture.empty() ? QPixmap() : QPixmap(QString::fromStdString(rightPicture.string())));
  left_->setVisible(!leftPicture.empty());
  right_->setVisible(!rightPicture.empty());

  auto* root = rules_->topLevelItem(0);
  const auto& statuses = model_.statuses();
  // Stops at the shorter of the rule rows and the statuses; rows beyond the statuses keep their
  // previous text.
  for (int i = 0; root && i < root->childCount() && i < static_cast<int>(statuses.size()); ++i) {
    auto* item = root->child(i);
    const std::string& status = statuses[static_cast<size_t>(i)];
    item->setText(ColStatus, qs(status));
    QFont f = rules_->font();
    QColor colour = Qt::black;
    if (status == kStatusPending) colour = Qt::gray;
    else if (status == kStatusClean) colour = QColor(0, 128, 0);
    else if (status == kStatusFound) {
      // Red underline marks exactly the status that showRule accepts for a double-click.
      colour = Qt::red;
      f.setUnderline(true);
    }
    item->setForeground(ColStatus, colour);
    item->setFont(ColStatus, f);
  }
}

// nodes_ points into tree_, so it is cleared before tree_ is replaced. The model receives the
// filter text, which is empty for the first combo entry. An empty optional leaves the tree blank.
void CheckWindow::rebuildFindings() {
  findings_->clear();
  nodes_.clear();
  tree_ = model_.tree(filter_->currentText().toStdString());
  if (!tree_) return;
  QFont bold = findings_->font();
  bold.setBold(true);
  // Declared as std::function so the lambda can call itself through its by-reference capture.
  std::function<void(QTreeWidgetItem*, const FindingNode&)> add = [&](QTreeWidgetItem* parent, const FindingNode& n) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(findings_);
    // The index is stored before push_back, so it equals the node's slot: the root gets 0 and its
    // first child 1.
    item->setData(ColGroup, kNodeRole, static_cast<int>(nodes_.size()));
    nodes_.push_back(&n);
    item->setText(ColModule, qs(n.module));
    item->setText(ColSprjid, QString::number(n.sprjid));
    if (n.isFinding()) {
      const TCheckResult& f = *n.finding;
      item->setText(ColTableId, qs(f.TableId));
      item->setText(ColCheckName, qs(f.CheckType));
      item->setText(ColRow, QString::number(f.RowId));
      item->setText(ColCode, qs(f.Code));
      item->setText(ColName, qs(f.Name));
      item->setText(ColValue, qs(f.Value));
      item->setText(ColCalValue, qs(f.CalValue));
      item->setText(ColMustRepair, f.MustRepear ? QStringLiteral("-1") : QStringLiteral("0"));
      // "1" marks a finding and "0" a group; locate accepts only "1".
      item->setText(ColShuju, QStringLiteral("1"));
      for (int c = 0; c < FindingColumns; ++c) item->setForeground(c, Qt::red);
      item->setToolTip(ColName, qs(f.Name));
    } else {
      item->setText(ColGroup, qs(n.caption));
      item->setText(ColShuju, QStringLiteral("0"));
      item->setFont(ColGroup, bold);
      for (int c = 0; c < FindingColumns; ++c) item->setBackground(c, kGroupBackground);
      item->setIcon(ColGroup, style()->standardIcon(QStyle::SP_DirIcon));
    }
    // Children are added after their parent, so nodes_ is in pre-order.
    for (const auto& c : n.children) add(item, c);
  };
  add(nullptr, *tree_);
  findings_->expandAll();
}

// Run and tabs are disabled before the synchronous run. showState then enables them again from
// model_.busy(), even when the run threw.
void CheckWindow::runChecks() {
  tabs_->setCurrentIndex(0);
  run_->setEnabled(false);
  tabs_->setEnabled(false);
  guarded([this] { model_.run(); });
  showState();
  rebuildFindings();
  tabs_->setCurrentIndex(0);
}

// Acts only on child rows whose status is the found status. It switches to the detail tab and
// selects the filter entry with the rule's name. The index change rebuilds the findings. If the
// name is not found, findText gives -1, the combo shows empty text and all findings show.
void CheckWindow::showRule(QTreeWidgetItem* item) {
  if (!item || !item->parent() || item->text(ColStatus) != QString::fromUtf8(kStatusFound)) return;
  tabs_->setCurrentIndex(1);
  filter_->setCurrentIndex(filter_->findText(item->text(ColRuleName)));
}

void CheckWindow::locate(QTreeWidgetItem* item) {
  if (!item || item->text(ColShuju) != QStringLiteral("1")) return;
  const int i = item->data(ColGroup, kNodeRole).toInt();
  if (i < 0 || i >= static_cast<int>(nodes_.size())) return;
  guarded([&] { model_.locate(*nodes_[static_cast<size_t>(i)]); });
  if (hooks_.afterLocate) hooks_.afterLocate();
}

// afterRepair runs even after a failed repair. Only showState follows, so canRepair is read again
// but the findings tree is not rebuilt.
void CheckWindow::repair() {
  if (!model_.canRepair()) return;
  repair_->setEnabled(false);
  guarded([this] { model_.repair(); });
  if (hooks_.afterRepair) hooks_.afterRepair();
  showState();
}

void CheckWindow::closeEvent(QCloseEvent* event) {
  // A run or a repair under way keeps the window open.
  if (model_.busy()) event->ignore();
  else QWidget::closeEvent(event);
}

// An invalid or non-overlapping keep returns the frame unchanged. With area rows 0..999, keep
// 400..449 and a frame 300 high: below=550, so the frame moves to 450..749. With a frame 600 high:
// below=550 and above=400, both too small, so the frame is cut to 450..999.
QRect placeClearOf(const QRect& frame, const QRect& keep, const QRect& area) {
  if (!keep.isValid() || !frame.intersects(keep)) return frame;
  const int below = area.bottom() - keep.bottom();
  const int above = keep.top() - area.top();
  QRect out = frame;
  if (below >= frame.height()) {
    out.moveTop(keep.bottom() + 1);
  } else if (above >= frame.height()) {
    out.moveBottom(keep.top() - 1);
  } else if (below >= above) {
    out.setTop(keep.bottom() + 1);
    out.setBottom(area.bottom());
  } else {
    out.setTop(area.top());
    out.setBottom(keep.top() - 1);
  }
  return out;
}

}  // namespace varnok::checks::ui
