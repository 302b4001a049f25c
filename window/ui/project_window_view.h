#pragma once
// The project window as the user sees it: the navigation tree, the pages and the grids, all views
// over the core project window (TfrmChild). It decides nothing; every action goes to the core.
#include <QWidget>
#include <string_view>

class QUndoGroup;
class QTreeWidget;

namespace varnok {
class TfrmChild;
struct ExchangeReport;
enum class Attachment;
}

namespace varnok::ui {

class ProjectWindowView : public QWidget {
  Q_OBJECT
 public:
  explicit ProjectWindowView(TfrmChild& child, QWidget* parent = nullptr);
  ~ProjectWindowView() override;

  TfrmChild& child() const { return child_; }
  // Re-reads the core after a command changed it behind the view (import, refresh, design mode,
  // window configuration).
  void reloadFromCore();
  // Shows the node, pages and row the core focused behind the view (a check finding's row).
  void showCoreFocus();
  // The focused grid row as the screen shows it (global coordinates); empty when none is in sight.
  QRect focusedRowOnScreen() const;
  // Writes an open cell editor's text into its grid (the session hook postPendingEdit).
  void postPendingEdit();

  // The undo stacks, one per sub-project and one for the project-level grids; the active one is
  // the current sub-project's.
  QUndoGroup& undoGroup() const;
  // The design-mode hot key (Alt+Up): the prompt, the toggle and the window again. True when
  // design mode changed.
  bool toggleDesignMode();
  // The description editors and the attachment pages' PDF views (null when the layout has none).
  class DescriptionEditor* descriptionEditor(bool bid) const;
  class PdfPane* attachmentPane(Attachment attachment) const;
  // The modified mark: set by every undoable step and by changes undo does not reach (sub-project
  // commands, descriptions, rate options, attachments); undoing back to the saved state clears it.
  bool isModified() const;
  // The project was saved: the present state is the clean one.
  void markSaved();
  void markChanged();
  // The navigation tree and a grid's view (null for an unknown name), for the main window and tests.
  QTreeWidget& navigationTree() const;
  class GridView* gridView(std::string_view gridName) const;
  // The interface commands of the popup menu (also the main frame's): the Part's message comes
  // from the core, then the accounting of the exchange in a details box.
  void importInterface();
  void exportInterface();
  static void showExchangeReport(QWidget* parent, const ExchangeReport& report);

 signals:
  // The focused navigation node or page changed (the main window updates its commands).
  void focusChanged();
  void modifiedChanged(bool modified);

 private:
  TfrmChild& child_;
  struct Private;
  Private* d_ = nullptr;
};

}  // namespace varnok::ui
