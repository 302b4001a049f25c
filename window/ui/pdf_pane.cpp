/*
 * Wraps a QPdfDocument shown in a multi-page, fit-to-width QPdfView, with previous and next
 * buttons and a page label above it. Opening, closing, jumping and the navigator's
 * currentPageChanged signal all end in updatePages, which rebuilds the label and the two buttons'
 * states from pageCount and currentPage. pageCount is 0 unless the document is Ready, so a closed
 * or failed document shows the no-file text with both buttons off.
 */
#include "window/ui/pdf_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/errors.h"

namespace varnok::ui {

PdfPane::PdfPane(QWidget* parent)
    : QWidget(parent), document_(new QPdfDocument(this)), view_(new QPdfView(this)), pages_(new QLabel(this)) {
  view_->setObjectName(QStringLiteral("pdfView"));
  view_->setDocument(document_);
  view_->setPageMode(QPdfView::PageMode::MultiPage);
  view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  previous_ = new QToolButton(this);
  previous_->setText(QStringLiteral("上一页"));
  next_ = new QToolButton(this);
  next_->setText(QStringLiteral("下一页"));
  pages_->setObjectName(QStringLiteral("pdfPages"));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(previous_);
  bar->addWidget(next_);
  bar->addWidget(pages_);
  bar->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);
  // Both buttons step from currentPage and rely on goToPage to reject targets out of range.
  connect(previous_, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
  connect(view_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { updatePages(); });
  updatePages();
}

PdfPane::~PdfPane() {
  // The view, a child, goes after this object and tells of its page on the way.
  disconnect(view_->pageNavigator(), nullptr, this, nullptr);
}

void PdfPane::closeDocument() {
  document_->close();
  updatePages();
}

void PdfPane::openDocument(const std::filesystem::path& file) {
  document_->close();
  // The old document is closed first, and updatePages runs before any throw, so the controls
  // already show the load's outcome when the error propagates.
  const auto error = document_->load(QString::fromStdString(file.string()));
  updatePages();
  if (error != QPdfDocument::Error::None) throw VarnokError("PDF文件无法打开：" + file.string());
  goToPage(0);
}

int PdfPane::pageCount() const { return document_->status() == QPdfDocument::Status::Ready ? document_->pageCount() : 0; }

int PdfPane::currentPage() const { return pageCount() > 0 ? view_->pageNavigator()->currentPage() : -1; }

void PdfPane::goToPage(int page) {
  // Rejects targets outside 0..pageCount-1, which also covers a document with no pages.
  if (page < 0 || page >= pageCount()) return;
  // Keeps the current zoom factor.
  view_->pageNavigator()->jump(page, QPointF(), view_->zoomFactor());
  updatePages();
}

void PdfPane::updatePages() {
  const int count = pageCount();
  const int page = currentPage();
  // Shows the 0-based index plus one over the count. Example: index 2 of 5 shows 3 / 5, and each
  // button enables only when a neighbouring page exists.
  pages_->setText(count > 0 ? QStringLiteral("第 %1 / %2 页").arg(page + 1).arg(count) : QStringLiteral("未打开文件"));
  previous_->setEnabled(count > 0 && page > 0);
  next_->setEnabled(count > 0 && page + 1 < count);
}

}  // namespace varnok::ui
