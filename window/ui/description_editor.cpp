/*
 * Rich-text page over one of the core's two description texts, 招标说明 or 投标说明 as bid_ chooses. The
 * core holds RTF. loadFromCore() parses that RTF into the QTextDocument. storeIntoCore()
 * serializes the document back to RTF and hands it to the window. Every content edit is stored at
 * once, while loading_ mutes the document's signals during a load. shown_ keeps the last RTF
 * exchanged, so reloading identical text keeps the cursor and the undo history. The toolbar merges
 * character formats into the text, and showFormat() sets the toolbar from the format at the
 * cursor.
 */
#include "window/ui/description_editor.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "shell/rich_text.h"
#include "window/project_session.h"
#include "window/ui/rich_text_document.h"

namespace varnok::ui {

DescriptionEditor::DescriptionEditor(TfrmChild& window, bool bid, QWidget* parent)
    : QWidget(parent), window_(window), bid_(bid), edit_(new QTextEdit(this)), bar_(new QToolBar(this)) {
  edit_->setObjectName(bid ? QStringLiteral("redtTMainEdit") : QStringLiteral("redtZMainEdit"));
  edit_->setAcceptRichText(true);
  bar_->setIconSize(QSize(16, 16));
  bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);

  connect(addAction("open", "打开"), &QAction::triggered, this, [this] {
    // Any pending edit is handed to the core before it opens a file; a successful open is then
    // shown, and changed() is emitted because undo cannot reach it.
    storeIntoCore();
    if (window_.openDescriptionFile(bid_)) {
      loadFromCore();
      emit changed();
      edit_->setFocus();
    }
  });
  connect(addAction("save", "保存"), &QAction::triggered, this, [this] {
    // The save writes the core's text, so the editor's text is handed over first.
    storeIntoCore();
    window_.saveDescriptionFile(bid_);
  });
  bar_->addSeparator();
  connect(addAction("undo", "撤消"), &QAction::triggered, edit_, &QTextEdit::undo);
  connect(addAction("redo", "恢复"), &QAction::triggered, edit_, &QTextEdit::redo);
  connect(addAction("cut", "剪切"), &QAction::triggered, edit_, &QTextEdit::cut);
  connect(addAction("copy", "复制"), &QAction::triggered, edit_, &QTextEdit::copy);
  connect(addAction("paste", "粘贴"), &QAction::triggered, edit_, &QTextEdit::paste);
  bar_->addSeparator();
  // For these checkable actions, triggered passes the new checked state.
  connect(addAction("bold", "加粗", true), &QAction::triggered, this, [this](bool on) {
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(f);
  });
  connect(addAction("italic", "斜体", true), &QAction::triggered, this, [this](bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeFormat(f);
  });
  connect(addAction("underline", "下划线", true), &QAction::triggered, this, [this](bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeFormat(f);
  });
  connect(addAction("color", "颜色"), &QAction::triggered, this, [this] {
    const QColor chosen = QColorDialog::getColor(edit_->textColor(), this, QStringLiteral("颜色"));
    // An invalid colour means the colour dialog was cancelled, so nothing changes.
    if (!chosen.isValid()) return;
    QTextCharFormat f;
    f.setForeground(chosen);
    mergeFormat(f);
  });
  font_ = new QFontComboBox(this);
  font_->setObjectName(QStringLiteral("fontName"));
  font_->setWritingSystem(QFontDatabase::SimplifiedChinese);
  bar_->addWidget(font_);
  connect(font_, &QFontComboBox::textActivated, this, [this](const QString& family) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    mergeFormat(f);
  });
  size_ = new QComboBox(this);
  size_->setObjectName(QStringLiteral("fontSize"));
  size_->setEditable(true);
  // Room for a size such as "10.5" beside the arrow.
  size_->setMinimumContentsLength(4);
  size_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  for (int s : QFontDatabase::standardSizes()) size_->addItem(QString::number(s));
  bar_->addWidget(size_);
  connect(size_, &QComboBox::textActivated, this, [this](const QString& text) {
    bool ok = false;
    const double pt = text.toDouble(&ok);
    // Text that is not a number or is not positive, such as "abc" or "0", is ignored.
    if (!ok || pt <= 0) return;
    QTextCharFormat f;
    f.setFontPointSize(pt);
    mergeFormat(f);
  });
  bar_->addSeparator();
  // A QActionGroup is exclusive by default, so at most one alignment stays checked.
  auto* alignments = new QActionGroup(this);
  const std::pair<const char*, Qt::Alignment> aligns[] = {
      {"左对齐", Qt::AlignLeft}, {"居中", Qt::AlignHCenter}, {"右对齐", Qt::AlignRight}};
  // Indexed in step with aligns; both hold three entries.
  const char* names[] = {"alignLeft", "alignCenter", "alignRight"};
  for (size_t i = 0; i < 3; ++i) {
    auto* a = addAction(names[i], aligns[i].first, true);
    alignments->addAction(a);
    const Qt::Alignment how = aligns[i].second;
    connect(a, &QAction::triggered, this, [this, how] { edit_->setAlignment(how); });
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(edit_, 1);

  connect(edit_, &QTextEdit::currentCharFormatChanged, this, [this] { showFormat(); });
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { showFormat(); });
  // fillDocument() also fires this signal, hence the loading_ guard.
  connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (loading_) return;
    // The core holds the text at once, so no later command can miss an edit.
    pending_ = true;
    // Each edit serializes the whole document to RTF.
    storeIntoCore();
  });
  connect(edit_->document(), &QTextDocument::modificationChanged, this, [this](bool on) {
    // The emission from setModified(false) during a load is muted; loadFromCore() emits false
    // itself afterwards.
    if (!loading_) emit modificationChanged(on);
  });
  loadFromCore();
}

QAction* DescriptionEditor::addAction(const char* name, const char* caption, bool checkable) {
  auto* a = bar_->addAction(QString::fromUtf8(caption));
  a->setObjectName(QString::fromLatin1(name));
  a->setCheckable(checkable);
  return a;
}

// Finds an action by the object name given in addAction(), or returns null; showFormat() relies on
// the names set in the constructor.
QAction* DescriptionEditor::action(const char* name) const {
  for (auto* a : bar_->actions())
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

bool DescriptionEditor::isModified() const { return edit_->document()->isModified(); }

void DescriptionEditor::markSaved() { edit_->document()->setModified(false); }

void DescriptionEditor::loadFromCore() {
  const std::string& rtf = bid_ ? window_.bidDescription() : window_.tenderDescription();
  // Set before the early return, so the read-only state follows the core even when the text is
  // unchanged.
  edit_->setReadOnly(window_.descriptionsReadOnly());
  // The text the editor shows is the core's: keep the cursor and the undo history.
  if (loaded_ && rtf == shown_) return;
  // Reloading forgets the editor's history, so its unsaved edits become a change undo cannot reach.
  if (edit_->document()->isModified()) emit changed();
  loading_ = true;
  loaded_ = true;
  shown_ = rtf;
  RichText text;
  // Empty RTF skips parsing and shows an empty document.
  if (!rtf.empty()) {
    try {
      text = parseRtf(rtf);
    } catch (const std::exception&) {
      // The core keeps only RTF; a damaged text shows empty rather than half.
      text = {};
    }
  }
  fillDocument(*edit_->document(), text);
  // Clearing the stacks keeps undo from reaching back past the loaded text.
  edit_->document()->clearUndoRedoStacks();
  edit_->document()->setModified(false);
  pending_ = false;
  loading_ = false;
  emit modificationChanged(false);
  showFormat();
}

void DescriptionEditor::storeIntoCore() {
  // pending_ is set only by an edit made outside a load, and it is cleared before the write.
  if (!pending_) return;
  pending_ = false;
  std::string rtf = writeRtf(richTextOf(*edit_->document()));
  // Recording the handed-over text means a later loadFromCore() of the same text returns early and
  // keeps the undo history.
  shown_ = rtf;
  if (bid_)
    window_.setBidDescription(std::move(rtf));
  else
    window_.setTenderDescription(std::move(rtf));
}

void DescriptionEditor::mergeFormat(const QTextCharFormat& format) {
  QTextCursor cursor = edit_->textCursor();
  // With no selection, the format goes to the word under the cursor; mergeCurrentCharFormat() then
  // also applies it to text typed next.
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  cursor.mergeCharFormat(format);
  edit_->mergeCurrentCharFormat(format);
  edit_->setFocus();
}

void DescriptionEditor::showFormat() {
  const QTextCharFormat f = edit_->currentCharFormat();
  action("bold")->setChecked(f.fontWeight() >= QFont::Bold);
  action("italic")->setChecked(f.fontItalic());
  action("underline")->setChecked(f.fontUnderline());
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty()) {
    // Blocked so that showing the cursor's font is not taken back as a user change.
    QSignalBlocker block(font_);
    font_->setCurrentFont(QFont(families.front()));
  }
  {
    QSignalBlocker block(size_);
    // A format without a point size reports 0, which is shown as 10.5.
    const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : 10.5;
    size_->setEditText(QString::number(pt));
  }
  const Qt::Alignment a = edit_->alignment();
  action("alignCenter")->setChecked(a & Qt::AlignHCenter);
  action("alignRight")->setChecked(a & Qt::AlignRight);
  // Left is checked whenever neither centre nor right is set, so any other alignment also shows as
  // left.
  action("alignLeft")->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight)));
}

}  // namespace varnok::ui
