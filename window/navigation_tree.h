#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window/window_layout.h"

namespace varnok {

enum class NavNodeKind { TenderStatement, BidStatement, BasicInfo, Project, SubProject, Page };

// One node of the project window's navigation tree. Nodes live as long as the tree part they
// belong to, so a view may hold plain pointers to them.
struct NavNode {
  NavNodeKind kind = NavNodeKind::Page;
  std::string text;
  std::string tag;   // "ROOT" on the top-level nodes
  std::string page;  // page nodes: component name of the main page they stand for
  bool expanded = false;
  NavNode* parent = nullptr;
  std::vector<std::unique_ptr<NavNode>> children;

  int level() const;          // 0 for the top-level nodes
  int indexInParent() const;  // among the siblings (top-level nodes: among the top level)
};

inline constexpr const char* kRootTag = "ROOT";

// The navigation tree as data: the statement nodes of the visible statement pages, the
// basic-information node, and the project node with one node per sub-project, each with one page
// node per visible table page. The focused node is also the selected one.
class NavigationTree {
 public:
  // Replaces the whole tree. mainPages is the main page control with its present captions and
  // visibility.
  void build(const Widget& mainPages, const std::string& projectName, const std::vector<std::string>& subProjects);
  // Appends a sub-project node with its page nodes under the project node.
  NavNode& addSubProject(const Widget& mainPages, const std::string& name);
  // Deletes a sub-project node; the focus is dropped when it was on that node or below it.
  void removeSubProject(int index);
  // Brings the statement and page nodes in line with the pages' present captions and visibility,
  // keeping the sub-project nodes and every node whose page stays (with its expansion and the
  // focus). When the focused node goes, the focus is dropped and the node that should take it is
  // returned: a page node's sub-project node, the basic-information node for a statement node.
  NavNode* followPages(const Widget& mainPages);

  const std::vector<std::unique_ptr<NavNode>>& topLevel() const { return top_; }
  // The topmost node shown; null for an empty tree.
  NavNode* first() const { return top_.empty() ? nullptr : top_.front().get(); }
  NavNode* basicInfoNode() const { return find(NavNodeKind::BasicInfo); }
  NavNode* projectNode() const { return find(NavNodeKind::Project); }
  int subProjectCount() const;
  NavNode* subProjectNode(int index) const;
  // The page node of a sub-project that stands for the page; null when that page is hidden.
  NavNode* pageNode(int subProject, std::string_view page) const;
  // Index of the sub-project a sub-project node or one of its page nodes belongs to; -1 otherwise.
  int subProjectOf(const NavNode* node) const;
  bool contains(const NavNode* node) const;

  NavNode* focused() const { return focused_; }
  void setFocused(NavNode* node) { focused_ = node; }
  // Set while the tree is being rebuilt: focus changes are then not acted upon.
  bool rebuilding() const { return rebuilding_; }

  // Main pages that get a node under every sub-project: all visible ones except these four.
  static bool hasPageNode(const Widget& page);

 private:
  NavNode* find(NavNodeKind kind) const;
  NavNode& addNode(std::vector<std::unique_ptr<NavNode>>& to, NavNode* parent, NavNodeKind kind, std::string text);
  static std::unique_ptr<NavNode> makeNode(NavNode* parent, NavNodeKind kind, std::string text);

  std::vector<std::unique_ptr<NavNode>> top_;
  NavNode* focused_ = nullptr;
  bool rebuilding_ = false;
};

}  // namespace varnok
