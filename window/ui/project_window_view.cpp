/*
 * Builds the Qt controls of a project window from the core's Widget tree (TfrmChild::layout), with
 * a navigation tree on the left and the main page control on the right, and keeps them in step
 * with the core. Private holds name-keyed maps of the built controls so later passes such as
 * applyLayout, refreshBoxes and button enabling find them by the core's names. User actions go to
 * TfrmChild, and the view is refreshed through reloadFromCore or showCoreFocus. While these
 * refreshes run, the syncingTree and syncingPages flags keep the widgets' own change signals from
 * being sent back to the core. Undo stacks are kept per scope in a QUndoGroup, and the modified
 * flag combines their clean states, the description editors and changes undo does not reach.
 */
#include "window/ui/project_window_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <optional>

#include "exchange/exchange_report.h"
#include "window/project_session.h"
#include "window/table_commands.h"
#include "window/ui/description_editor.h"
#include "window/ui/grid_item_model.h"
#include "window/ui/grid_undo.h"
#include "window/ui/grid_view.h"
#include "window/ui/pdf_pane.h"

namespace varnok::ui {

namespace {
// Passes the explicit size, so the whole std::string is converted even if it holds zero bytes.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// Key of the single stack shared by the project-level grids; sub-project stacks use "sprj:" plus
// the sub-project's guid.
constexpr const char* kProjectScope = "project";
// These two grids belong to the whole project, so their undo stack does not change with the
// current sub-project.
bool projectLevelGrid(std::string_view grid) { return grid == "DataViewjbxx" || grid == "DataViewqtzyxm"; }
// Commands whose numeric values lie in 101..104 are recorded step by step through a StepRecorder
// in runButton.
bool rowCommand(TableCommand c) { return static_cast<int>(c) >= 101 && static_cast<int>(c) <= 104; }
// The attachment pages' viewer panels.
constexpr std::pair<std::string_view, Attachment> kAttachmentPanels[] = {
    {"PanelZBSM", Attachment::TenderDescription},
    {"PanelTBSM", Attachment::BidDescription},
    {"PanelTBHFL", Attachment::BidLetterAppendix},
};
}  // namespace

struct ProjectWindowView::Private {
  ProjectWindowView& q;
  TfrmChild& child;
  QTreeWidget* tree = nullptr;
  QTabWidget* mainPages = nullptr;
  std::map<std::string, QWidget*, std::less<>> widgets;          // every control of the layout by name
  std::map<std::string, QTabWidget*, std::less<>> pageControls;  // page controls by name
  // The views hold references into these models; each sits behind a unique_ptr, so its address
  // stays fixed when the vector grows.
  std::vector<std::unique_ptr<GridItemModel>> models;
  std::map<std::string, GridView*, std::less<>> views;
  std::vector<std::pair<QPushButton*, CommandButton>> buttons;
  std::map<std::string, QComboBox*, std::less<>> boxes;
  std::map<std::string, DescriptionEditor*, std::less<>> editors;
  // Filled while building, one entry for each panel of kAttachmentPanels found in the layout.
  std::map<Attachment, PdfPane*> panes;
  // The basic-information page's own buttons: look-ups, attachment import and clear.
  void runPageButton(const std::string& name);
  // Owns every stack stackFor creates; undo and redo act on its active stack.
  QUndoGroup undo;
  // Created on first use by stackFor; a stack stays here after its sub-project stops being
  // current.
  std::map<std::string, QUndoStack*> stacks;
  // Set while the tree is filled or its current item is set from code, so treeFocusChanged ignores
  // those changes.
  bool syncingTree = false;
  // Set while showActivePages selects tabs, so the tabs' currentChanged handler does not report
  // them to the core.
  bool syncingPages = false;
  bool buttonsPending = false;

  Private(ProjectWindowView& view, TfrmChild& c) : q(view), child(c) {}

  // --- Building the controls from the core's description of the window
  QWidget* build(const Widget& w);
  QWidget* buildPage(const Widget& w);
  QWidget* buildPanel(const Widget& w);
  QWidget* buildGrid(const Widget& w);
  QWidget* buildBox(const Widget& w);

  // --- Keeping the controls in step with the core
  void applyLayout(const Widget& w);
  void showActivePages();
  void rebuildTree();
  void addTreeItems(QTreeWidgetItem* parent, const NavNode& node);
  void paintTree();
  void selectFocusedNode();
  void treeFocusChanged(QTreeWidgetItem* item);
  void popup(const QPoint& at);
  void afterCommand();
  void refreshBoxes();
  void refreshViewers();
  void scheduleButtons();
  void updateButtons();
  void runButton(const CommandButton& button);

  QUndoStack* stackFor(std::string_view grid);
  // Modified: a step since the last save that is not undone, or a change undo does not reach.
  bool modified = false;
  // Set by markChanged and cleared only by markSaved.
  bool changedOutsideUndo = false;
  void updateModified();
  void activateStack();
};

// Recursive: creates the control for a Widget and its descendants and registers each non-null
// result in widgets under the core's name. Splitters yield nullptr and act only as a marker for
// buildPage.
QWidget* ProjectWindowView::Private::build(const Widget& w) {
  QWidget* out = nullptr;
  switch (w.kind) {
    case WidgetKind::PageControl: {
      auto* tabs = new QTabWidget;
      tabs->setDocumentMode(true);
      for (const auto& page : w.children)
        if (page.kind == WidgetKind::Page) tabs->addTab(build(page), qs(page.caption));
      pageControls[w.name] = tabs;
      const std::string control = w.name;
      std::vector<std::string> names;
      for (const auto& page : w.children) names.push_back(page.name);
      // Tab index i maps to names[i]; the names are captured by value, so the handler does not
      // depend on the Widget tree staying alive.
      QObject::connect(tabs, &QTabWidget::currentChanged, &q, [this, control, names](int i) {
        // Ignores changes made by showActivePages and the -1 a tab widget reports when it has no
        // current tab.
        if (syncingPages || i < 0 || i >= static_cast<int>(names.size())) return;
        // The top-level control switches the main page; any nested control switches a sub-page
        // within itself.
        if (control == "CxPCMain")
          child.activatePage(names[static_cast<size_t>(i)]);
        else
          child.activateSubPage(control, names[static_cast<size_t>(i)]);
        scheduleButtons();
      });
      out = tabs;
      break;
    }
    case WidgetKind::Page: out = buildPage(w); break;
    case WidgetKind::Panel: {
      // A panel listed in kAttachmentPanels becomes a PdfPane registered as the core's viewer for
      // that attachment; any other panel is laid out by buildPanel.
      for (const auto& [panel, attachment] : kAttachmentPanels)
        if (panel == w.name) {
          auto* pane = new PdfPane;
          panes[attachment] = pane;
          child.attachments().setViewer(attachment, pane);
          out = pane;
        }
      if (!out) out = buildPanel(w);
      break;
    }
    case WidgetKind::Grid: out = buildGrid(w); break;
    case WidgetKind::Box: out = buildBox(w); break;
    case WidgetKind::Viewer: {
      // The flag is true only for redtTMain, the same name descriptionEditor returns for bid =
      // true.
      auto* editor = new DescriptionEditor(child, w.name == "redtTMain");
      editors[w.name] = editor;
      // Edits mark the window changed, and a change in the editor's own modification state
      // recomputes the combined modified flag.
      QObject::connect(editor, &DescriptionEditor::changed, &q, [this] { q.markChanged(); });
      QObject::connect(editor, &DescriptionEditor::modificationChanged, &q, [this] { updateModified(); });
      out = editor;
      break;
    }
    case WidgetKind::Button: {
      auto* b = new QPushButton(qs(w.caption));
      b->setAutoDefault(false);
      // Buttons known to the layout as command buttons are kept in buttons for enabling by
      // updateButtons; any other runs runPageButton with its name.
      if (auto cb = findCommandButton(child.layout(), w.name)) {
        buttons.emplace_back(b, *cb);
        QObject::connect(b, &QPushButton::clicked, &q, [this, cmd = *cb] { runButton(cmd); });
      } else {
        // The look-up and attachment buttons belong to the basic-information page's own work.
        QObject::connect(b, &QPushButton::clicked, &q, [this, name = w.name] { runPageButton(name); });
      }
      out = b;
      break;
    }
    case WidgetKind::Splitter: out = nullptr; break;
  }
  if (out) {
    out->setObjectName(qs(w.name));
    widgets[w.name] = out;
  }
  return out;
}

// Stacks the children vertically. A Splitter child sets a flag, and the next child that builds to
// a widget is paired with the previous one in a vertical QSplitter with stretch 3:2, which
// replaces the previous child in the layout. Example: grid, Splitter, panel gives one splitter
// whose grid takes 3/5 of the height.
QWidget* ProjectWindowView::Private::buildPage(const Widget& w) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  QWidget* last = nullptr;
  bool split = false;
  for (const auto& c : w.children) {
    if (c.kind == WidgetKind::Splitter) {
      split = true;
      continue;
    }
    QWidget* built = build(c);
    // Children that build to nothing are skipped without clearing the flag, so the pairing waits
    // for the next real control.
    if (!built) continue;
    if (split && last) {
      // A bill-item grid over its norm-content and fee-line area, the two sharing the height.
      layout->removeWidget(last);
      auto* splitter = new QSplitter(Qt::Vertical);
      splitter->setObjectName(qs(w.name) + QStringLiteral("Splitter"));
      splitter->setChildrenCollapsible(false);
      splitter->addWidget(last);
      splitter->addWidget(built);
      splitter->setStretchFactor(0, 3);
      splitter->setStretchFactor(1, 2);
      layout->addWidget(splitter, 1);
      split = false;
      last = splitter;
      continue;
    }
    // Grids, page controls, viewers and childless panels (such as the PDF panes) share the spare
    // height; other controls keep their natural size.
    const bool grows = c.kind == WidgetKind::Grid || c.kind == WidgetKind::PageControl || c.kind == WidgetKind::Viewer ||
                       (c.kind == WidgetKind::Panel && c.children.empty());
    layout->addWidget(built, grows ? 1 : 0);
    last = built;
  }
  return page;
}

// A panel whose children are all buttons or boxes becomes a horizontal bar, packed to the left by
// the trailing stretch. Any other panel, including an empty one, stacks its children vertically,
// giving stretch to every child except nested panels.
QWidget* ProjectWindowView::Private::buildPanel(const Widget& w) {
  auto* panel = new QWidget;
  bool bar = !w.children.empty();
  for (const auto& c : w.children)
    if (c.kind != WidgetKind::Button && c.kind != WidgetKind::Box) bar = false;
  if (bar) {
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& c : w.children)
      if (auto* b = build(c)) layout->addWidget(b);
    layout->addStretch(1);
    return panel;
  }
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const auto& c : w.children)
    if (auto* b = build(c)) layout->addWidget(b, c.kind == WidgetKind::Panel ? 0 : 1);
  return panel;
}

// Each grid gets its own GridItemModel over the core's grid. The stack provider calls stackFor
// every time, so the grid's undo stack follows the current sub-project.
QWidget* ProjectWindowView::Private::buildGrid(const Widget& w) {
  auto& grid = child.grid(w.name);
  models.push_back(std::make_unique<GridItemModel>(grid));
  auto* model = models.back().get();
  model->setBinding(child.bindingOf(w.name));
  auto* view = new GridView(child, *model);
  const std::string name = w.name;
  view->setStackProvider([this, name] { return stackFor(name); });
  views[w.name] = view;
  // Row changes, resets, the core's focus and current-cell moves can each change which command
  // buttons apply; scheduleButtons merges them into one update.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &q, [this] { scheduleButtons(); });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, &q, [this] { scheduleButtons(); });
  QObject::connect(model, &QAbstractItemModel::modelReset, &q, [this] { scheduleButtons(); });
  QObject::connect(model, &GridItemModel::coreFocusChanged, &q, [this] { scheduleButtons(); });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, &q, [this] { scheduleButtons(); });
  QObject::connect(view, &GridView::entered, &q, [this, name] {
    // The menu's undo and redo follow the grid being worked in.
    if (auto* stack = stackFor(name)) undo.setActiveStack(stack);
    emit q.focusChanged();
  });
  return view;
}

// The holder with its label is what build registers in widgets, so applyLayout's visibility and
// enabling act on the holder; the combo box itself is reached through boxes.
QWidget* ProjectWindowView::Private::buildBox(const Widget& w) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 8, 0);
  layout->addWidget(new QLabel(qs(w.caption) + QStringLiteral("：")));
  auto* box = new QComboBox;
  box->setMinimumContentsLength(10);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  layout->addWidget(box);
  boxes[w.name] = box;
  const std::string name = w.name;
  // activated comes only from a user's choice, not from refreshBoxes. The box name picks the core
  // setter, and any box other than the first two sets the construction area.
  QObject::connect(box, &QComboBox::activated, &q, [this, name, box](int) {
    const std::string text = box->currentText().toStdString();
    q.markChanged();
    if (name == "cbbgcxz")
      child.setProjectNature(text);
    else if (name == "cbbgclb")
      child.setProjectCategory(text);
    else
      child.setConstructionArea(text);
  });
  return holder;
}

// Pushes the core's captions, visibility and enabled states onto the built controls by name,
// recursing through the whole tree. Tabs are addressed by their position among Page children, the
// same counting build uses when adding them.
void ProjectWindowView::Private::applyLayout(const Widget& w) {
  if (w.kind == WidgetKind::PageControl) {
    if (auto found = pageControls.find(w.name); found != pageControls.end()) {
      int i = 0;
      for (const auto& page : w.children) {
        if (page.kind != WidgetKind::Page) continue;
        found->second->setTabText(i, qs(page.caption));
        found->second->setTabVisible(i, page.visible);
        ++i;
      }
    }
  } else if (w.kind != WidgetKind::Page) {
    if (auto found = widgets.find(w.name); found != widgets.end()) {
      found->second->setVisible(w.visible);
      if (w.kind == WidgetKind::Button) {
        static_cast<QPushButton*>(found->second)->setText(qs(w.caption));
        // Command buttons enable by what they can act on (updateButtons); the others by the core.
        if (!findCommandButton(child.layout(), w.name)) found->second->setEnabled(w.enabled);
      }
      // Enabling the holder also enables or disables the label and the combo box inside it.
      if (w.kind == WidgetKind::Box) found->second->setEnabled(w.enabled);
    }
  }
  // The norm-content and fee-line area hides with its splitter (design mode shows both).
  for (const auto& c : w.children) applyLayout(c);
}

// Selects the core's active page on the root control and each nested control's active sub-page.
// syncingPages stays set throughout, so the resulting currentChanged signals do not reach the
// core.
void ProjectWindowView::Private::showActivePages() {
  syncingPages = true;
  const Widget& layout = child.layout();
  auto select = [this](const Widget& control, const std::string& page) {
    auto found = pageControls.find(control.name);
    // An empty page name leaves the control's current tab as it is.
    if (found == pageControls.end() || page.empty()) return;
    int i = 0;
    for (const auto& p : control.children) {
      if (p.kind != WidgetKind::Page) continue;
      if (p.name == page) found->second->setCurrentIndex(i);
      ++i;
    }
  };
  select(layout, child.activePage());
  std::function<void(const Widget&)> walk = [&](const Widget& w) {
    for (const auto& c : w.children) {
      if (c.kind == WidgetKind::PageControl && &c != &layout) select(c, child.activeSubPage(c.name));
      walk(c);
    }
  };
  walk(layout);
  syncingPages = false;
}

// Each item stores a pointer to its NavNode under Qt::UserRole. paintTree reads a node's text only
// after the core's tree confirms it still contains that node.
void ProjectWindowView::Private::addTreeItems(QTreeWidgetItem* parent, const NavNode& node) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, qs(node.text));
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(const_cast<NavNode*>(&node))));
  // Pages get a file icon, project and sub-project nodes a folder icon, and every other kind the
  // detailed-view icon.
  const auto icon = node.kind == NavNodeKind::Page ? QStyle::SP_FileIcon
                    : node.kind == NavNodeKind::Project || node.kind == NavNodeKind::SubProject ? QStyle::SP_DirIcon
                                                                                               : QStyle::SP_FileDialogDetailedView;
  item->setIcon(0, q.style()->standardIcon(icon));
  for (const auto& c : node.children) addTreeItems(item, *c);
  item->setExpanded(node.expanded);
}

// Clearing and refilling the tree changes its current item, and syncingTree keeps that from
// reaching the core. The item matching the core's focus is then selected and the tree repainted.
void ProjectWindowView::Private::rebuildTree() {
  syncingTree = true;
  tree->clear();
  for (const auto& n : child.tree().topLevel()) addTreeItems(nullptr, *n);
  syncingTree = false;
  selectFocusedNode();
}

void ProjectWindowView::Private::paintTree() {
  // Top-level nodes bold, the focused node bold, larger and blue.
  const NavNode* focused = child.tree().focused();
  // The focused item gets 12 points and every other item 10; top-level items are always bold.
  std::function<void(QTreeWidgetItem*)> paint = [&](QTreeWidgetItem* item) {
    const auto* node = static_cast<const NavNode*>(item->data(0, Qt::UserRole).value<void*>());
    QFont f = tree->font();
    const bool isFocused = node == focused;
    f.setBold(isFocused || !item->parent());
    f.setPointSize(isFocused ? 12 : 10);
    item->setFont(0, f);
    item->setForeground(0, isFocused ? QBrush(Qt::blue) : tree->palette().text());
    if (node && child.tree().contains(node)) item->setText(0, qs(node->text));
    for (int i = 0; i < item->childCount(); ++i) paint(item->child(i));
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) paint(tree->topLevelItem(i));
}

// Depth-first search for the item whose stored pointer equals the core's focused node, stopping at
// the first match. With no match the tree is left with no current item.
void ProjectWindowView::Private::selectFocusedNode() {
  syncingTree = true;
  const NavNode* focused = child.tree().focused();
  QTreeWidgetItem* found = nullptr;
  std::function<void(QTreeWidgetItem*)> look = [&](QTreeWidgetItem* item) {
    if (item->data(0, Qt::UserRole).value<void*>() == focused) found = item;
    for (int i = 0; i < item->childCount() && !found; ++i) look(item->child(i));
  };
  for (int i = 0; i < tree->topLevelItemCount() && !found; ++i) look(tree->topLevelItem(i));
  if (found)
    tree->setCurrentItem(found);
  else
    tree->setCurrentItem(nullptr);
  syncingTree = false;
  paintTree();
}

void ProjectWindowView::Private::treeFocusChanged(QTreeWidgetItem* item) {
  if (syncingTree) return;
  // Open edits reach the core before the focus moves away from them.
  q.postPendingEdit();
  auto* node = item ? static_cast<NavNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
  // The core commits the grids and switches the sub-project as the nodes require; the models hear
  // of the refilled grids through their notices.
  child.focusNode(node);
  // After focusNode the current sub-project may have changed, so the undo stack, pages and buttons
  // are worked out again from the core.
  activateStack();
  paintTree();
  showActivePages();
  scheduleButtons();
  emit q.focusChanged();
}

void ProjectWindowView::Private::popup(const QPoint& at) {
  // Right-clicking another item first makes it current, which runs treeFocusChanged, so the menu
  // state is computed for that item.
  if (auto* item = tree->itemAt(at); item && item != tree->currentItem()) tree->setCurrentItem(item);
  const auto state = child.popupMenu();
  QMenu menu(&q);
  // Each command says whether it changed the project (a cancelled dialog does not).
  auto add = [&](const char* text, const PopupMenuState::Item& s, std::function<bool()> run) {
    auto* a = menu.addAction(QString::fromUtf8(text));
    a->setVisible(s.visible);
    a->setEnabled(s.enabled);
    // Every action ends with afterCommand, which reloads the whole view whether or not the project
    // changed.
    QObject::connect(a, &QAction::triggered, &q, [this, run = std::move(run)] {
      if (run()) q.markChanged();
      afterCommand();
    });
  };
  add("新建单项工程", state.newSubProject, [this] { return child.newSubProject(); });
  add("删除单项工程", state.deleteSubProject, [this] { return child.deleteSubProject(); });
  add("重命名", state.rename, [this] { return child.renameSubProject(); });
  menu.addSeparator();
  add("导入标准接口数据", state.importInterface, [this] {
    q.importInterface();
    return false;  // importInterface marks the change itself
  });
  add("导出标准接口数据", state.exportInterface, [this] {
    q.exportInterface();
    return false;
  });
  // The separator before the project-attributes entry is shown only with that entry.
  menu.addSeparator()->setVisible(state.projectAttributes.visible);
  add("项目属性", state.projectAttributes, [this] { return child.editProjectAttributes(); });
  // exec blocks until the menu closes, so a chosen action runs while menu and state are still
  // alive.
  menu.exec(tree->viewport()->mapToGlobal(at));
}

void ProjectWindowView::Private::afterCommand() {
  q.reloadFromCore();
  emit q.focusChanged();
}

// Refills each box from the core's choices. A current value missing from the choices is appended
// so it can still be shown; an empty current value selects nothing unless a choice with empty text
// exists.
void ProjectWindowView::Private::refreshBoxes() {
  auto& r = child.rateOptions();
  auto fill = [this](const char* name, const std::vector<std::string>& choices, const std::string& current) {
    auto found = boxes.find(name);
    if (found == boxes.end()) return;
    QComboBox* box = found->second;
    // Blocks the box's signals while it is cleared and refilled, so these changes send no notices.
    QSignalBlocker block(box);
    box->clear();
    for (const auto& c : choices) box->addItem(qs(c));
    if (!current.empty() && box->findText(qs(current)) < 0) box->addItem(qs(current));
    box->setCurrentIndex(box->findText(qs(current)));
  };
  fill("cbbgcxz", r.natureChoices, r.nature);
  fill("cbbgclb", r.categoryChoices, r.category);
  fill("cbbgcdq", r.areaChoices, r.area);
}

void ProjectWindowView::Private::refreshViewers() {
  for (auto& [name, editor] : editors) editor->loadFromCore();
}

// Writes open edits first, then matches the name against the two look-up buttons and each
// attachment's import and clear buttons. A look-up marks a change only when the core reports one;
// import and clear always mark it.
void ProjectWindowView::Private::runPageButton(const std::string& name) {
  q.postPendingEdit();
  bool changed = false;
  if (name == "CxBtnGetManagerFromPT") changed = child.lookUpManager();
  if (name == "CxBtnGetQualificationFormPT") changed = child.lookUpQualification();
  for (Attachment a : kAttachments) {
    const auto& info = attachmentInfo(a);
    if (name == info.importButton) {
      child.attachments().importFile(a);
      changed = true;
    } else if (name == info.clearButton) {
      child.attachments().clear(a);
      changed = true;
    }
  }
  if (changed) q.markChanged();
}

// Merges any number of triggers into one updateButtons call on the next event-loop pass;
// updateButtons clears buttonsPending.
void ProjectWindowView::Private::scheduleButtons() {
  if (buttonsPending) return;
  buttonsPending = true;
  QTimer::singleShot(0, &q, [this] { updateButtons(); });
}

void ProjectWindowView::Private::updateButtons() {
  buttonsPending = false;
  // Each command button's enabled state comes from commandEnabled for its command; applyLayout
  // leaves these buttons alone.
  for (auto& [button, command] : buttons) button->setEnabled(commandEnabled(child, command));
}

// Records a command for undo in one of two ways. Row commands use a StepRecorder set up before the
// run and told which rows a deletion affects. Imports snapshot the grid beforehand and push a
// GridSnapshotStep only if the GridChangeWatch saw a change. Any other command pushes no step.
void ProjectWindowView::Private::runButton(const CommandButton& b) {
  q.postPendingEdit();
  std::unique_ptr<StepRecorder> recorder;
  // A template or spreadsheet import replaces the grid as a whole: one step restores it.
  const bool import = b.command == TableCommand::TemplateImport || b.command == TableCommand::SpreadsheetImport;
  std::optional<GridSnapshot> before;
  std::unique_ptr<GridChangeWatch> watch;
  if (import) {
    before = snapshotOf(child.grid(b.grid));
    watch = std::make_unique<GridChangeWatch>(child.grid(b.grid));
  }
  if (rowCommand(b.command)) {
    const auto* button = child.layout().find(b.button);
    recorder = std::make_unique<StepRecorder>(child, b.grid, button ? qs(button->caption) : QString(), true);
    // Selected rows are read before the command runs, while they still exist.
    if (b.command == TableCommand::DeleteSelected) recorder->watchRows(child.grid(b.grid).selectedRows());
    if (b.command == TableCommand::DeleteAll) recorder->watchAll();
  }
  runCommandButton(child, b.button);
  if (recorder)
    if (auto step = recorder->finish()) stackFor(b.grid)->push(step.release());
  // An import that leaves the grid untouched, for example after a cancelled dialog, pushes no
  // step.
  if (watch && watch->changed()) {
    const auto* button = child.layout().find(b.button);
    stackFor(b.grid)->push(new GridSnapshotStep(child, placeOf(child, b.grid), button ? qs(button->caption) : QString(),
                                                std::move(*before)));
  }
  watch.reset();
  // Gives keyboard focus back to the command's grid and updates the buttons at once, not deferred.
  if (auto found = views.find(b.grid); found != views.end()) found->second->setFocus();
  updateButtons();
}

// Project-level grids share the project stack. Any other grid uses the current sub-project's
// stack, keyed by its guid, or none when no sub-project is current. A new stack joins the group
// and recomputes the modified flag whenever its clean state changes.
QUndoStack* ProjectWindowView::Private::stackFor(std::string_view grid) {
  std::string key = kProjectScope;
  if (!projectLevelGrid(grid)) {
    const int current = child.currentSubProject();
    if (current < 0) return nullptr;
    key = "sprj:" + child.subProject(current).guid();
  }
  // operator[] inserts a null entry for a new key, which the next lines fill.
  auto& stack = stacks[key];
  if (!stack) {
    stack = new QUndoStack(&undo);
    undo.addStack(stack);
    QObject::connect(stack, &QUndoStack::cleanChanged, &q, [this] { updateModified(); });
  }
  return stack;
}

// The window counts as modified when there are changes outside undo, any stack is away from its
// clean index, or any editor reports changes. The window title and the signal are updated only
// when this result flips.
void ProjectWindowView::Private::updateModified() {
  bool now = changedOutsideUndo;
  for (const auto& [key, stack] : stacks) now = now || !stack->isClean();
  for (const auto& [name, editor] : editors) now = now || editor->isModified();
  if (now == modified) return;
  modified = now;
  q.setWindowModified(now);
  emit q.modifiedChanged(now);
}

void ProjectWindowView::Private::activateStack() {
  const NavNode* focused = child.tree().focused();
  // With no current sub-project, or with the basic-information node focused, the project stack
  // becomes active. Otherwise the name DataViewflsz, which is not a project-level grid, selects
  // the current sub-project's stack.
  const bool projectLevel = child.currentSubProject() < 0 || (focused && focused->kind == NavNodeKind::BasicInfo);
  undo.setActiveStack(stackFor(projectLevel ? "DataViewjbxx" : "DataViewflsz"));
}

ProjectWindowView::ProjectWindowView(TfrmChild& child, QWidget* parent)
    : QWidget(parent), child_(child), d_(new Private(*this, child)) {
  setWindowTitle(qs(child.caption()));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("SpDock"));
  d_->tree = new QTreeWidget;
  d_->tree->setObjectName(QStringLiteral("VirTree"));
  d_->tree->setHeaderHidden(true);
  d_->tree->setUniformRowHeights(true);
  d_->tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 26px; }"));
  d_->tree->setContextMenuPolicy(Qt::CustomContextMenu);
  d_->tree->setMinimumWidth(180);
  d_->tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  splitter->addWidget(d_->tree);

  // The layout's root is taken to be the main page control.
  d_->mainPages = static_cast<QTabWidget*>(d_->build(child.layout()));
  d_->mainPages->tabBar()->hide();  // pages are chosen through the navigation tree
  splitter->addWidget(d_->mainPages);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  // The tree has stretch 0, so the page area takes any extra width on resize.
  splitter->setSizes({220, 1000});
  layout->addWidget(splitter);

  connect(d_->tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { d_->treeFocusChanged(current); });
  connect(d_->tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { d_->popup(at); });
  // While an attachment's file dialog is open its page's two buttons wait.
  child.attachments().onButtonsEnabled = [this](Attachment a, bool enabled) {
    const auto& info = attachmentInfo(a);
    for (const char* name : {info.importButton, info.clearButton})
      if (auto found = d_->widgets.find(name); found != d_->widgets.end()) found->second->setEnabled(enabled);
  };
  // The design-mode hot key: the core's prompt and toggle, then the window as the core now has it.
  auto* hotKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
  // The application-wide context makes Alt+Up work whichever window has focus.
  hotKey->setContext(Qt::ApplicationShortcut);
  connect(hotKey, &QShortcut::activated, this, [this] { toggleDesignMode(); });
  // The first reload fills the tree, selects the pages, picks the undo stack and sets the buttons.
  reloadFromCore();
}

ProjectWindowView::~ProjectWindowView() {
  // The core outlives the view: it must not reach the viewers or the buttons any more.
  child_.attachments().onButtonsEnabled = nullptr;
  for (Attachment a : kAttachments) child_.attachments().setViewer(a, nullptr);
  // Stacks going away must not report a clean state to a half-destroyed view.
  for (auto& [key, stack] : d_->stacks) QObject::disconnect(stack, nullptr, this, nullptr);
  for (auto& [name, editor] : d_->editors) QObject::disconnect(editor, nullptr, this, nullptr);
  // The models stop observing the core grids before the views that show them go.
  delete d_;
}

// Rebinds each model and reloads its columns, then reapplies the layout, rebuilds the tree,
// selects the pages, refills the boxes and editors, picks the undo stack and enables the buttons
// at once.
void ProjectWindowView::reloadFromCore() {
  for (auto& m : d_->models) {
    m->setBinding(child_.bindingOf(m->grid().name()));
    m->reloadColumns();
  }
  d_->applyLayout(child_.layout());
  d_->rebuildTree();
  d_->showActivePages();
  d_->refreshBoxes();
  d_->refreshViewers();
  d_->activateStack();
  d_->updateButtons();
}

// Moves the widgets to the core's current focus without sending anything back to the core. The
// focused grid's view takes the core's focused row and the keyboard focus.
void ProjectWindowView::showCoreFocus() {
  d_->selectFocusedNode();
  d_->showActivePages();
  d_->activateStack();
  d_->scheduleButtons();
  if (const GridModel* g = child_.focusedGrid())
    if (auto* v = gridView(g->name())) {
      v->followCoreFocus(g->focusedRow());
      v->setFocus();
    }
  emit focusChanged();
}

// Returns the visible part of the current row, as wide as the viewport, in global coordinates.
// Example: a cell at viewport y 40, 20 high, in a viewport 600 wide gives a 600 by 20 rect at y
// 40, clipped to the viewport and mapped to screen. An empty rect means no row is visible.
QRect ProjectWindowView::focusedRowOnScreen() const {
  const GridModel* g = child_.focusedGrid();
  auto* v = g ? gridView(g->name()) : nullptr;
  if (!v || !v->isVisible() || !v->currentIndex().isValid()) return {};
  const QRect cell = v->visualRect(v->currentIndex());
  const QRect row(0, cell.top(), v->viewport()->width(), cell.height());
  const QRect seen = row.intersected(v->viewport()->rect());
  if (seen.isEmpty()) return {};
  return QRect(v->viewport()->mapToGlobal(seen.topLeft()), seen.size());
}

void ProjectWindowView::postPendingEdit() {
  // Grid editors are committed first, then each description editor stores its text, so every open
  // edit reaches the core before a command reads it.
  for (auto& [name, view] : d_->views) view->commitOpenEditor();
  for (auto& [name, editor] : d_->editors) editor->storeIntoCore();
}

bool ProjectWindowView::toggleDesignMode() {
  postPendingEdit();
  // A declined prompt returns false and leaves the view as it is.
  if (!child_.toggleDesignModeByPrompt()) return false;
  reloadFromCore();
  emit focusChanged();
  return true;
}

DescriptionEditor* ProjectWindowView::descriptionEditor(bool bid) const {
  const auto found = d_->editors.find(bid ? "redtTMain" : "redtZMain");
  return found == d_->editors.end() ? nullptr : found->second;
}

PdfPane* ProjectWindowView::attachmentPane(Attachment a) const {
  const auto found = d_->panes.find(a);
  return found == d_->panes.end() ? nullptr : found->second;
}

QUndoGroup& ProjectWindowView::undoGroup() const { return d_->undo; }

bool ProjectWindowView::isModified() const { return d_->modified; }

void ProjectWindowView::markSaved() {
  d_->changedOutsideUndo = false;
  // Moves each stack's clean index to its current position and clears the editors and the
  // outside-undo flag, so the combined flag drops to false.
  for (auto& [key, stack] : d_->stacks) stack->setClean();
  for (auto& [name, editor] : d_->editors) editor->markSaved();
  d_->updateModified();
}

void ProjectWindowView::markChanged() {
  // For changes no undo step records; the flag stays set until markSaved.
  d_->changedOutsideUndo = true;
  d_->updateModified();
}
QTreeWidget& ProjectWindowView::navigationTree() const { return *d_->tree; }

GridView* ProjectWindowView::gridView(std::string_view gridName) const {
  const auto found = d_->views.find(gridName);
  return found == d_->views.end() ? nullptr : found->second;
}

void ProjectWindowView::importInterface() {
  postPendingEdit();
  // A null report marks nothing and shows no report; the view reloads from the core either way.
  if (auto report = importInterfaceData(child_)) {
    // The import writes the tables and refills the grids; undo does not reach it.
    markChanged();
    showExchangeReport(this, *report);
  }
  reloadFromCore();
}

void ProjectWindowView::exportInterface() {
  postPendingEdit();
  if (auto report = exportInterfaceData(child_)) showExchangeReport(this, *report);
}

void ProjectWindowView::showExchangeReport(QWidget* parent, const ExchangeReport& report) {
  // open() shows the box window-modal and returns at once; WA_DeleteOnClose frees the box when it
  // closes, and the detailed text carries report.text().
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"),
                              qs(report.direction) + QStringLiteral("明细：") + qs(report.file), QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("exchangeReport"));
  box->setInformativeText(QStringLiteral("点击“显示详情”查看每张表的行数。"));
  box->setDetailedText(qs(report.text()));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace varnok::ui
