#pragma once
// A description page (招标说明 or 投标说明): a rich-text editor with its formatting toolbar over the
// core's description text. The core holds the RTF; the editor shows it and hands changes back.
#include <QWidget>

#include <string>

class QAction;
class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;

namespace varnok {
class TfrmChild;
}

namespace varnok::ui {

class DescriptionEditor : public QWidget {
  Q_OBJECT
 public:
  // bid: the 投标说明 editor; otherwise 招标说明.
  DescriptionEditor(TfrmChild& window, bool bid, QWidget* parent = nullptr);

  QTextEdit& editor() const { return *edit_; }
  QAction* action(const char* name) const;
  // Shows the core's text again (opening, a template, a refresh) and takes over its read-only state.
  void loadFromCore();
  // Hands an edited text to the core; nothing when unchanged since the last hand-over.
  void storeIntoCore();
  // Edited since it was loaded or saved; undoing back to that state makes it clean again.
  bool isModified() const;
  void markSaved();

 signals:
  // The text changed in a way the editor's own undo does not reach (a file opened into it).
  void changed();
  // isModified() changed: by an edit, or by undo or redo reaching the clean state.
  void modificationChanged(bool modified);

 private:
  void mergeFormat(const QTextCharFormat& format);
  void showFormat();
  QAction* addAction(const char* name, const char* caption, bool checkable = false);

  TfrmChild& window_;
  bool bid_;
  QTextEdit* edit_;
  QFontComboBox* font_;
  QComboBox* size_;
  bool loading_ = false;
  bool pending_ = false;
  // The core's text as the editor last loaded or handed it over.
  std::string shown_;
  bool loaded_ = false;
  QToolBar* bar_;
};

}  // namespace varnok::ui
