#include "window/navigation_tree.h"

#include <algorithm>

namespace varnok {

int NavNode::level() const {
  int n = 0;
  for (const NavNode* p = parent; p; p = p->parent) ++n;
  return n;
}

int NavNode::indexInParent() const {
  if (!parent) return -1;
  const auto& siblings = parent->children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool NavigationTree::hasPageNode(const Widget& page) {
  static constexpr std::string_view kWithout[] = {"CxTSjbxx", "CxTSqtzyxm", "CxTSzbsm", "CxTStbsm"};
  return page.kind == WidgetKind::Page && page.visible &&
         std::find(std::begin(kWithout), std::end(kWithout), page.name) == std::end(kWithout);
}

NavNode& NavigationTree::addNode(std::vector<std::unique_ptr<NavNode>>& to, NavNode* parent, NavNodeKind kind,
                                 std::string text) {
  auto node = std::make_unique<NavNode>();
  node->kind = kind;
  node->text = std::move(text);
  node->parent = parent;
  if (!parent) node->tag = kRootTag;
  to.push_back(std::move(node));
  return *to.back();
}

void NavigationTree::build(const Widget& mainPages, const std::string& projectName,
                           const std::vector<std::string>& subProjects) {
  rebuilding_ = true;
  focused_ = nullptr;
  top_.clear();
  auto visible = [&mainPages](std::string_view name) {
    const auto* page = mainPages.find(name);
    return page && page->visible;
  };
  if (visible("CxTSzbsm")) addNode(top_, nullptr, NavNodeKind::TenderStatement, "招标说明");
  if (visible("CxTStbsm")) addNode(top_, nullptr, NavNodeKind::BidStatement, "投标说明");
  addNode(top_, nullptr, NavNodeKind::BasicInfo, "基本信息");
  auto& project = addNode(top_, nullptr, NavNodeKind::Project, projectName);
  project.expanded = true;
  for (const auto& name : subProjects) addSubProject(mainPages, name);
  rebuilding_ = false;
}

NavNode& NavigationTree::addSubProject(const Widget& mainPages, const std::string& name) {
  auto* project = projectNode();
  auto& node = addNode(project->children, project, NavNodeKind::SubProject, name);
  for (const auto& page : mainPages.children)
    if (hasPageNode(page)) addNode(node.children, &node, NavNodeKind::Page, page.caption).page = page.name;
  node.expanded = true;
  return node;
}

void NavigationTree::removeSubProject(int index) {
  auto* project = projectNode();
  if (!project || index < 0 || index >= static_cast<int>(project->children.size())) return;
  if (subProjectOf(focused_) == index) focused_ = nullptr;
  project->children.erase(project->children.begin() + index);
}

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

NavNode* NavigationTree::pageNode(int subProject, std::string_view page) const {
  const auto* node = subProjectNode(subProject);
  if (!node) return nullptr;
  for (const auto& child : node->children)
    if (child->page == page) return child.get();
  return nullptr;
}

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
