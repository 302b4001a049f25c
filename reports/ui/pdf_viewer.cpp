/*
 * A PDF viewer widget, the reader window built on it, and the reports' port that opens that window
 * modally. PdfViewer shares one QPdfDocument with a QPdfSearchModel and keeps page_, zoom_, the
 * search places and the current place as its own state. Each change to that state ends in
 * refresh(), which rewrites the toolbar's page box and labels and resizes the canvas; the canvas
 * renders the page only when it paints. PdfReaderWindow puts a print action on the viewer's
 * toolbar and either shows the file or prints it, by mode. QtPdfViewerPort builds one such window
 * per file and runs it to its result.
 */
#include "reports/ui/pdf_viewer.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnok::reports::ui {

namespace {
// zoomIn and zoomOut step by 1.25, so from 1.0 six steps in reach about 3.81 and the seventh is
// clamped to 4.0; six steps out reach about 0.26 and the seventh is clamped to 0.25.
constexpr qreal kMinZoom = 0.25, kMaxZoom = 4.0;
// Printing renders pages at no more than this many dots per inch: enough for forms, and a page
// of a high-resolution printer stays a few megabytes.
constexpr qreal kPrintDpi = 300;
// A place comes as one rectangle per character: joined per line, it is marked as one word.
QList<QRectF> lineRects(const QList<QRectF>& chars) {
  // Each character joins the first line whose centre lies within half the taller height of its
  // own. With heights of 10, centres at y 100 and 103 merge (3 < 5), while one at y 112 starts a
  // new rectangle.
  QList<QRectF> lines;
  for (const QRectF& c : chars) {
    auto same = std::find_if(lines.begin(), lines.end(), [&](const QRectF& l) {
      return std::abs(l.center().y() - c.center().y()) < std::max(l.height(), c.height()) / 2;
    });
    if (same == lines.end()) lines.push_back(c);
    else *same = same->united(c);
  }
  return lines;
}
}  // namespace

// The printer takes the settings chosen in the dialog, including the page range that
// PdfViewer::print reads; any close other than accepting gives false.
PrinterChooser systemPrinterChooser(QWidget* parent) {
  return [parent](QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
}

// The shown page, rendered at the zoom, with the search places drawn over it.
class PdfPageCanvas : public QWidget {
 public:
  // Opaque painting is enough because paintEvent fills the whole widget with the dark colour
  // first.
  explicit PdfPageCanvas(PdfViewer& viewer) : viewer_(viewer) { setAttribute(Qt::WA_OpaquePaintEvent); }

  // Page sizes are in points of 1/72 inch: at zoom 1.0 and 96 dpi this is 1.333 pixels per point,
  // so a 595-point wide page is 793 pixels wide.
  qreal pixelsPerPoint() const { return viewer_.zoom() * logicalDpiX() / 72.0; }
  QSize pagePixels() const {
    if (!viewer_.loaded()) return {};
    const QSizeF points = viewer_.document().pagePointSize(viewer_.currentPage());
    return (points * pixelsPerPoint()).toSize();
  }
  // Dropping the cached image makes the next paint render again. The fixed size is the page plus
  // kMargin on every side, which gives the scroll area its extent, and 1x1 when no document is
  // loaded.
  void refresh() {
    image_ = QImage();
    const QSize size = pagePixels();
    setFixedSize(size.isEmpty() ? QSize(1, 1) : size + QSize(2 * kMargin, 2 * kMargin));
    update();
  }
  QRect pageRect() const { return QRect(QPoint(kMargin, kMargin), pagePixels()); }

 protected:
  // The page is rendered only when the cached image differs in size from the page rectangle, so
  // repaints while scrolling reuse it. Highlights are turned from page points into pixels with the
  // same scale and offset as the page.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (!viewer_.loaded()) return;
    const QRect page = pageRect();
    if (image_.size() != page.size()) image_ = viewer_.document().render(viewer_.currentPage(), page.size());
    p.fillRect(page, Qt::white);
    p.drawImage(page.topLeft(), image_);
    const qreal scale = pixelsPerPoint();
    const auto rects = viewer_.highlights(viewer_.currentPage());
    const QList<QRectF> currentRects = viewer_.currentHitRects();
    for (const QRectF& r : rects) {
      const QRectF onScreen(page.left() + r.left() * scale, page.top() + r.top() * scale, r.width() * scale,
                            r.height() * scale);
      // A rectangle is drawn strongly when it belongs to the current place; both lists are built
      // from the same hits_ entries, so equal rectangles match.
      const bool strong = currentRects.contains(r);
      p.fillRect(onScreen, strong ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
      if (strong) p.setPen(QPen(QColor(230, 100, 0), 1.5));
      else p.setPen(Qt::NoPen);
      p.drawRect(onScreen);
    }
  }

 private:
  static constexpr int kMargin = 8;
  PdfViewer& viewer_;
  QImage image_;
};

// The search model is tied to the document here, so every later search looks in whatever file the
// document holds.
PdfViewer::PdfViewer(QWidget* parent)
    : QWidget(parent), document_(new QPdfDocument(this)), search_(new QPdfSearchModel(this)) {
  setObjectName(QStringLiteral("pdfViewer"));
  search_->setDocument(document_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QToolBar(QStringLiteral("工具栏"), this);
  toolbar_->setObjectName(QStringLiteral("pdfToolbar"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* prev = toolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("上一页"));
  prev->setObjectName(QStringLiteral("previousPage"));
  connect(prev, &QAction::triggered, this, &PdfViewer::previousPage);
  auto* next = toolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("下一页"));
  next->setObjectName(QStringLiteral("nextPage"));
  connect(next, &QAction::triggered, this, &PdfViewer::nextPage);
  pageBox_ = new QSpinBox(toolbar_);
  pageBox_->setObjectName(QStringLiteral("pageBox"));
  pageBox_->setRange(1, 1);
  // Without keyboard tracking, typing "12" does not jump to page 1 on the first digit; the value
  // applies on Enter, when focus leaves, or from the arrows.
  pageBox_->setKeyboardTracking(false);
  // Wide enough for a page number with its arrows while the range is still 1 to 1.
  pageBox_->setMinimumWidth(64);
  toolbar_->addWidget(pageBox_);
  pageTotal_ = new QLabel(QStringLiteral(" / 0 页  "), toolbar_);
  toolbar_->addWidget(pageTotal_);
  // The box counts from 1 and the viewer from 0. refresh() blocks this signal while it writes the
  // box, so only the user's changes move the page.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { goToPage(v - 1); });
  toolbar_->addSeparator();
  auto* out = toolbar_->addAction(QStringLiteral("缩小"));
  connect(out, &QAction::triggered, this, &PdfViewer::zoomOut);
  zoomLabel_ = new QLabel(QStringLiteral("100%"), toolbar_);
  zoomLabel_->setMinimumWidth(48);
  zoomLabel_->setAlignment(Qt::AlignCenter);
  toolbar_->addWidget(zoomLabel_);
  auto* in = toolbar_->addAction(QStringLiteral("放大"));
  connect(in, &QAction::triggered, this, &PdfViewer::zoomIn);
  auto* fit = toolbar_->addAction(QStringLiteral("适合宽度"));
  connect(fit, &QAction::triggered, this, &PdfViewer::fitWidth);
  toolbar_->addSeparator();
  searchBox_ = new QLineEdit(toolbar_);
  searchBox_->setObjectName(QStringLiteral("searchBox"));
  searchBox_->setPlaceholderText(QStringLiteral("查找"));
  searchBox_->setClearButtonEnabled(true);
  searchBox_->setMaximumWidth(220);
  toolbar_->addWidget(searchBox_);
  // Enter searches a changed text, else moves to the next place.
  connect(searchBox_, &QLineEdit::returnPressed, this, [this] {
    if (searchBox_->text() != searched_) search(searchBox_->text());
    else findNext();
  });
  auto* up = toolbar_->addAction(QStringLiteral("上一处"));
  // As with Enter, an edited text is searched anew instead of moving from the old search's places.
  connect(up, &QAction::triggered, this, [this] {
    if (searchBox_->text() != searched_) search(searchBox_->text());
    else findPrevious();
  });
  auto* down = toolbar_->addAction(QStringLiteral("下一处"));
  connect(down, &QAction::triggered, this, [this] {
    if (searchBox_->text() != searched_) search(searchBox_->text());
    else findNext();
  });
  hitLabel_ = new QLabel(toolbar_);
  hitLabel_->setObjectName(QStringLiteral("hitLabel"));
  toolbar_->addWidget(hitLabel_);
  layout->addWidget(toolbar_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("pdfPages"));
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  canvas_ = new PdfPageCanvas(*this);
  scroll_->setWidget(canvas_);
  layout->addWidget(scroll_, 1);
  // Before any document is loaded this sets the page box to 0, the total to 0 and the canvas to
  // 1x1.
  refresh();
}

PdfViewer::~PdfViewer() = default;

// closeDocument first drops the last file's search places. A file that loads but has no pages
// counts as a failure and is closed again, so loaded() stays false.
bool PdfViewer::open(const QString& file) {
  closeDocument();
  if (document_->load(file) != QPdfDocument::Error::None || document_->pageCount() < 1) {
    document_->close();
    refresh();
    return false;
  }
  page_ = 0;
  refresh();
  return true;
}

void PdfViewer::closeDocument() {
  hits_.clear();
  hit_ = -1;
  searched_.clear();
  search_->setSearchString(QString());
  document_->close();
  page_ = 0;
  refresh();
}

// Both conditions are required, so a closed or failed document reads as 0 pages everywhere.
bool PdfViewer::loaded() const { return document_->status() == QPdfDocument::Status::Ready && document_->pageCount() > 0; }
int PdfViewer::pageCount() const { return loaded() ? document_->pageCount() : 0; }

// With 5 pages, goToPage(9) shows the last page (index 4). Staying on the same page emits nothing;
// a new page starts scrolled to the top.
void PdfViewer::goToPage(int page) {
  if (!loaded()) return;
  page = std::clamp(page, 0, pageCount() - 1);
  if (page == page_) return;
  page_ = page;
  refresh();
  scroll_->verticalScrollBar()->setValue(0);
  emit pageChanged(page_);
}

void PdfViewer::setZoom(qreal factor) {
  zoom_ = std::clamp(factor, kMinZoom, kMaxZoom);
  refresh();
}

void PdfViewer::zoomIn() { setZoom(zoom_ * 1.25); }
void PdfViewer::zoomOut() { setZoom(zoom_ / 1.25); }

// The 16 pixels are the canvas margins on both sides. With 809 pixels left after the scroll bar
// and a 595-point page at 96 dpi: 793 / 793.3 gives a zoom of about 1.0.
void PdfViewer::fitWidth() {
  if (!loaded()) return;
  const qreal points = document_->pagePointSize(page_).width();
  const int available = scroll_->viewport()->width() - 16 - scroll_->verticalScrollBar()->sizeHint().width();
  if (points > 0 && available > 0) setZoom(available / (points * logicalDpiX() / 72.0));
}

// Results are read page by page, so hits_ is in page order. With places on pages 1, 3 and 7 and
// the viewer on page 4, the current place becomes the one on page 7; on page 8 it wraps to the
// first. Empty text or no document leaves no places and hit_ at -1.
int PdfViewer::search(const QString& text) {
  hits_.clear();
  hit_ = -1;
  searched_ = text;
  if (searchBox_->text() != text) {
    // The box's signals are blocked while its text is set to the searched text.
    QSignalBlocker block(searchBox_);
    searchBox_->setText(text);
  }
  search_->setSearchString(text);
  if (loaded() && !text.isEmpty())
    for (int p = 0; p < pageCount(); ++p)
      for (const auto& link : search_->resultsOnPage(p)) hits_.push_back({p, lineRects(link.rectangles())});
  for (size_t i = 0; i < hits_.size() && hit_ < 0; ++i)
    if (hits_[i].page >= page_) hit_ = static_cast<int>(i);
  if (hit_ < 0 && !hits_.empty()) hit_ = 0;
  showHit();
  return hitCount();
}

// The index wraps: with 3 places, the next after index 2 is index 0.
void PdfViewer::findNext() {
  if (hits_.empty()) return;
  hit_ = (hit_ + 1) % hitCount();
  showHit();
}

void PdfViewer::findPrevious() {
  if (hits_.empty()) return;
  // Adding hitCount keeps the index from going negative: with 3 places, the one before index 0 is
  // index 2.
  hit_ = (hit_ + hitCount() - 1) % hitCount();
  showHit();
}

QList<QRectF> PdfViewer::currentHitRects() const {
  return hit_ >= 0 ? hits_[static_cast<size_t>(hit_)].rects : QList<QRectF>{};
}

QList<QRectF> PdfViewer::highlights(int page) const {
  QList<QRectF> out;
  for (const auto& h : hits_)
    if (h.page == page) out += h.rects;
  return out;
}

// The label is cleared when nothing was searched and shows a not-found text when the search had no
// places. A page change here does not reset the scroll bar, because ensureVisible then scrolls to
// the centre of the place's first rectangle with 80 and 120 pixel margins.
void PdfViewer::showHit() {
  if (searched_.isEmpty()) hitLabel_->clear();
  else if (hits_.empty()) hitLabel_->setText(QStringLiteral("  未找到"));
  else hitLabel_->setText(QStringLiteral("  第 %1 处，共 %2 处").arg(hit_ + 1).arg(hitCount()));
  if (hit_ < 0) {
    canvas_->update();
    return;
  }
  const Hit& h = hits_[static_cast<size_t>(hit_)];
  if (h.page != page_) {
    page_ = h.page;
    refresh();
    emit pageChanged(page_);
  } else {
    canvas_->update();
  }
  if (!h.rects.isEmpty()) {
    const qreal scale = canvas_->pixelsPerPoint();
    const QRectF r = h.rects.first();
    const QPoint centre = canvas_->pageRect().topLeft() + QPointF(r.center().x() * scale, r.center().y() * scale).toPoint();
    scroll_->ensureVisible(centre.x(), centre.y(), 80, 120);
  }
}

// The box's signals are blocked so that writing it does not call goToPage. With no pages its range
// is 0 to 1 and its value 0. A zoom of 1.5625 is shown as 156%.
void PdfViewer::refresh() {
  const int pages = pageCount();
  {
    QSignalBlocker block(pageBox_);
    pageBox_->setRange(pages > 0 ? 1 : 0, std::max(pages, 1));
    pageBox_->setValue(pages > 0 ? page_ + 1 : 0);
  }
  pageTotal_->setText(QStringLiteral(" / %1 页  ").arg(pages));
  zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(zoom_ * 100)));
  canvas_->refresh();
}

// A printer with no range reports 0 for both ends, which means every page; the ends are then
// clamped to 1 and pageCount. On a 1200-dpi printer each page is rendered at 300 dpi (a
// 595x842-point page becomes 2479x3508 pixels), then scaled into the centred target.
bool PdfViewer::print(QPrinter& printer) {
  if (!loaded()) return false;
  int from = printer.fromPage(), to = printer.toPage();
  if (from <= 0 || to <= 0) {
    from = 1;
    to = pageCount();
  }
  from = std::max(from, 1);
  to = std::min(to, pageCount());
  // PdfReaderWindow sets the viewer's title to the file name, so that name is used when the
  // printer has none.
  if (printer.docName().isEmpty()) printer.setDocName(windowTitle());
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  for (int p = from; p <= to; ++p) {
    if (p > from) printer.newPage();
    const QSizeF points = document_->pagePointSize(p - 1);
    const QRect area = painter.viewport();
    // The page keeps its proportions, as large as the paper allows, centred.
    const QSizeF fitted = points.scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - fitted.width()) / 2,
                        area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    const qreal dpi = std::min<qreal>(printer.resolution(), kPrintDpi);
    const QImage image = document_->render(p - 1, (points * dpi / 72.0).toSize());
    painter.drawImage(target, image);
  }
  return painter.end();
}

// Keys handled here are accepted. Every other key goes to QWidget and returns early, so it is not
// accepted here.
void PdfViewer::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Find)) {
    searchBox_->setFocus();
    searchBox_->selectAll();
  } else if (event->key() == Qt::Key_PageDown) {
    nextPage();
  } else if (event->key() == Qt::Key_PageUp) {
    previousPage();
  } else if (event->matches(QKeySequence::ZoomIn)) {
    zoomIn();
  } else if (event->matches(QKeySequence::ZoomOut)) {
    zoomOut();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

// The print action goes before the viewer's first action, and the separator goes before the second
// action, which is the viewer's former first.
PdfReaderWindow::PdfReaderWindow(const QString& file, int mode, PrinterChooser choosePrinter, QWidget* parent)
    : QDialog(parent), file_(file), mode_(mode), choose_(std::move(choosePrinter)), viewer_(new PdfViewer(this)) {
  setObjectName(QStringLiteral("frmPDFReader"));
  setWindowTitle(QStringLiteral("PDF 阅读器"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(viewer_);
  // Printing comes first on the bar, where a narrow window still shows it.
  auto& bar = viewer_->toolbar();
  auto* print = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("打印"), &bar);
  bar.insertAction(bar.actions().value(0), print);
  bar.insertSeparator(bar.actions().value(1));
  print->setObjectName(QStringLiteral("printAction"));
  print->setShortcut(QKeySequence::Print);
  connect(print, &QAction::triggered, this, [this] {
    // With no chooser, or a cancelled one, nothing is printed.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(file_).fileName());
    if (choose_ && choose_(printer)) viewer_->print(printer);
  });
  viewer_->setWindowTitle(QFileInfo(file).fileName());
  // If the file does not open, the window shows an empty viewer with 0 pages.
  viewer_->open(file);
  resize(1100, 800);
}

// The window is accepted only when a document is loaded, a printer was chosen and printing
// finished; any other outcome rejects it.
void PdfReaderWindow::printNow() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QFileInfo(file_).fileName());
  if (viewer_->loaded() && choose_ && choose_(printer) && viewer_->print(printer)) {
    accept();
    return;
  }
  reject();
}

// In mode 2, result() returns what printNow set through accept() or reject(). Any other mode shows
// the window maximised and modal.
int PdfReaderWindow::run() {
  if (mode_ == 2) {
    // The print mode never shows the window: the printer is chosen, the file printed, done.
    printNow();
    return result();
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  return exec();
}

// An empty chooser is replaced by the system print dialog over the same parent.
QtPdfViewerPort::QtPdfViewerPort(QWidget* parent, PrinterChooser choosePrinter)
    : parent_(parent), choose_(choosePrinter ? std::move(choosePrinter) : systemPrinterChooser(parent)) {}

// A missing path or a directory gives false without opening a window; the error_code overload
// keeps is_regular_file from throwing. The window lives only for this call, and the result is true
// only when it was accepted.
bool QtPdfViewerPort::showModal(const std::filesystem::path& file, int mode) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  PdfReaderWindow window(QString::fromStdString(file.string()), mode, choose_, parent_);
  if (beforeShow) beforeShow(window);
  return window.run() == QDialog::Accepted;
}

}  // namespace varnok::reports::ui
