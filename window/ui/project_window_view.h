#pragma once
// The project window as the user sees it: the navigation tree, the pages and the grids, all views
// over the core project window (TfrmChild). It decides nothing; every action goes to the core.
#include <QWidget>

namespace varnok {
class TfrmChild;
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
  // Writes an open cell editor's text into its grid (the session hook postPendingEdit).
  void postPendingEdit();

 signals:
  // The focused navigation node or page changed (the main window updates its commands).
  void focusChanged();

 private:
  TfrmChild& child_;
  struct Private;
  Private* d_ = nullptr;
};

}  // namespace varnok::ui
