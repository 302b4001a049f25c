/*
 * Keeps the project window's navigation tree as owned nodes and one shared focus pointer. build
 * replaces the whole tree from the main page control and a list of sub-project names;
 * addSubProject and removeSubProject edit the project node's children; followPages brings the tree
 * in line with changed page visibility and captions while keeping the nodes that survive. focused_
 * is state that every change shares: each operation that frees nodes first clears it when it
 * points into them. Lookups by kind search only the top level and return the first match.
 */
#include "window/navigation_tree.h"

#include <algorithm>

namespace varnok {
namespace {

// The statement nodes stand for these main pages and show while their page does.
struct StatementNode {
  NavNodeKind kind;
  std::string_view page;
  const char* text;
};
// The order here is the order followPages gives the statement nodes at the top of the tree: tender
// before bid.
constexpr StatementNode kStatementNodes[] = {
    {NavNodeKind::TenderStatement, "CxTSzbsm", "招标说明"},
    {NavNodeKind::BidStatement, "CxTStbsm", "投标说明"},
};

// A page missing from the page control counts as hidden.
bool pageVisible(const Widget& mainPages, std::string_view name) {
  const auto* page = mainPages.find(name);
  return page && page->visible;
}

// Moves the first node that matches out of nodes (leaving an empty slot); null when none does.
template <typename Match>
std::unique_ptr<NavNode> takeNode(std::vector<std::unique_ptr<NavNode>>& nodes, Match match) {
  // Moving a node out leaves a null entry in the vector, so every later scan of the same vector
  // must skip null entries, as this loop and followPages do.
  for (auto& n : nodes)
    if (n && match(*n)) return std::move(n);
  return nullptr;
}

}  // namespace

// Counts the parent links up to the top: a page node under a sub-project under the project node
// has level 2.
int NavNode::level() const {
  int n = 0;
  for (const NavNode* p = parent; p; p = p->parent) ++n;
  return n;
}

// Searches the parent's children by address; -1 when the node has no parent or is not among them.
int NavNode::indexInParent() const {
  if (!parent) return -1;
  const auto& siblings = parent->children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// A page gets a node only when it is a Page widget, visible, and its component name is none of the
// four listed here.
bool NavigationTree::hasPageNode(const Widget& page) {
  static constexpr std::string_view kWithout[] = {"CxTSjbxx", "CxTSqtzyxm", "CxTSzbsm", "CxTStbsm"};
  return page.kind == WidgetKind::Page && page.visible &&
         std::find(std::begin(kWithout), std::end(kWithout), page.name) == std::end(kWithout);
}

// Only a node without a parent gets the root tag. The parent pointer is set here, but putting the
// node into the parent's children is the caller's job.
std::unique_ptr<NavNode> NavigationTree::makeNode(NavNode* parent, NavNodeKind kind, std::string text) {
  auto node = std::make_unique<NavNode>();
  node->kind = kind;
  node->text = std::move(text);
  node->parent = parent;
  if (!parent) node->tag = kRootTag;
  return node;
}

// The returned reference stays valid when the vector grows later, because the vector holds
// pointers and the node itself does not move.
NavNode& NavigationTree::addNode(std::vector<std::unique_ptr<NavNode>>& to, NavNode* parent, NavNodeKind kind,
                                 std::string text) {
  to.push_back(makeNode(parent, kind, std::move(text)));
  return *to.back();
}

// focused_ is cleared before clear() frees every node, and rebuilding_ stays set meanwhile so that
// focus changes are not acted upon. The top level comes out as the visible statement nodes, then
// basic information, then the project node.
void NavigationTree::build(const Widget& mainPages, const std::string& projectName,
                           const std::vector<std::string>& subProjects) {
  rebuilding_ = true;
  focused_ = nullptr;
  top_.clear();
  for (const auto& s : kStatementNodes)
    if (pageVisible(mainPages, s.page)) addNode(top_, nullptr, s.kind, s.text);
  addNode(top_, nullptr, NavNodeKind::BasicInfo, "基本信息");
  auto& project = addNode(top_, nullptr, NavNodeKind::Project, projectName);
  project.expanded = true;
  // addSubProject finds the project node by kind; it exists here because it was added just above.
  for (const auto& name : subProjects) addSubProject(mainPages, name);
  rebuilding_ = false;
}

// Needs a tree that build has already filled, so that a project node exists.
NavNode& NavigationTree::addSubProject(const Widget& mainPages, const std::string& name) {
  auto* project = projectNode();
  auto& node = addNode(project->children, project, NavNodeKind::SubProject, name);
  for (const auto& page : mainPages.children)
    if (hasPageNode(page)) addNode(node.children, &node, NavNodeKind::Page, page.caption).page = page.name;
  node.expanded = true;
  return node;
}

// Returns null at once for an unbuilt tree. Example: with the focus on the bid statement node and
// its page now hidden, the node moves to left, the focus is dropped and the basic-information node
// is returned for the caller to focus.
NavNode* NavigationTree::followPages(const Widget& mainPages) {
  if (top_.empty()) return nullptr;  // not built yet
  NavNode* refocus = nullptr;
  // Nodes left behind are the ones whose page went; the focus must not point into them.
  auto dropLeftovers = [this, &refocus](const std::vector<std::unique_ptr<NavNode>>& gone, NavNode* heir) {
    for (const auto& n : gone)
      if (n && n.get() == focused_) {
        focused_ = nullptr;
        refocus = heir;
      }
  };

  std::vector<std::unique_ptr<NavNode>> top, left;
  for (const auto& s : kStatementNodes) {
    auto node = takeNode(top_, [&s](const NavNode& n) { return n.kind == s.kind; });
    if (pageVisible(mainPages, s.page))
      top.push_back(node ? std::move(node) : makeNode(nullptr, s.kind, s.text));
    else if (node)
      left.push_back(std::move(node));
  }
  // Whatever non-null entries remain (basic information and project) come after the statement
  // nodes, in their old order.
  for (auto& n : top_)
    if (n) top.push_back(std::move(n));
  top_ = std::move(top);
  // The gone statement nodes are freed when left goes out of scope at the end of the function.
  dropLeftovers(left, basicInfoNode());

  // Each sub-project's page nodes are rebuilt in the main page control's order: a node is matched
  // by its page name so it keeps its expansion, and every caption is refreshed.
  for (int i = 0; i < subProjectCount(); ++i) {
    NavNode* sprj = subProjectNode(i);
    std::vector<std::unique_ptr<NavNode>> pages;
    for (const auto& page : mainPages.children) {
      if (!hasPageNode(page)) continue;
      auto node = takeNode(sprj->children, [&page](const NavNode& n) { return n.page == page.name; });
      if (!node) {
        node = makeNode(sprj, NavNodeKind::Page, page.caption);
        node->page = page.name;
      }
      node->text = page.caption;
      pages.push_back(std::move(node));
    }
    // After the swap, pages holds the old children that were not taken: null entries and the nodes
    // of hidden pages.
    std::swap(sprj->children, pages);
    dropLeftovers(pages, sprj);
  }
  return refocus;
}

// An index out of range does nothing. subProjectOf maps a page node to its sub-project, so a focus
// on any page below the deleted node is dropped as well.
void NavigationTree::removeSubProject(int index) {
  auto* project = projectNode();
  if (!project || index < 0 || index >= static_cast<int>(project->children.size())) return;
  if (subProjectOf(focused_) == index) focused_ = nullptr;
  project->children.erase(project->children.begin() + index);
}

// Only the top level is searched, and the first node of the kind wins.
NavNode* NavigationTree::find(NavNodeKind kind) const {
  for (const auto& n : top_)
    if (n->kind == kind) return n.get();
  return nullptr;
}

int NavigationTree::subProjectCount() const {
  const auto* project = projectNode();
  return project ? static_cast<int>(project->children.size()) : 0;
}

NavNode* NavigationTree::subProjectNode(int index) const {
  const auto* project = projectNode();
  if (!project || index < 0 || index >= static_cast<int>(project->children.size())) return nullptr;
  return project->children[static_cast<size_t>(index)].get();
}

// Null when the sub-project index is out of range or no page node of that name exists under it.
NavNode* NavigationTree::pageNode(int subProject, std::string_view page) const {
  const auto* node = subProjectNode(subProject);
  if (!node) return nullptr;
  for (const auto& child : node->children)
    if (child->page == page) return child.get();
  return nullptr;
}

// A page node is first replaced by its parent, so a sub-project node and each of its pages give
// the same index.
int NavigationTree::subProjectOf(const NavNode* node) const {
  if (!node) return -1;
  if (node->kind == NavNodeKind::Page) node = node->parent;
  if (!node || node->kind != NavNodeKind::SubProject) return -1;
  return node->indexInParent();
}

bool NavigationTree::contains(const NavNode* node) const {
  // Compares addresses only, so a pointer to a node already deleted is safe to ask about.
  auto within = [node](const auto& self, const std::vector<std::unique_ptr<NavNode>>& nodes) -> bool {
    for (const auto& n : nodes)
      if (n.get() == node || self(self, n->children)) return true;
    return false;
  };
  return node && within(within, top_);
}

}  // namespace varnok
