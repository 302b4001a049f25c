#pragma once
// PDF viewing on Qt PDF: a viewer widget (pages, zoom, search with highlighting, printing), the
// reader window "PDF 阅读器" that the reports and the main window open for one file, and the
// reports' viewer port over it.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "reports/report_framework.h"

class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfSearchModel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace varnok::reports::ui {

// Asks for the printer; false when the user cancelled. The program shows QPrintDialog.
using PrinterChooser = std::function<bool(QPrinter&)>;
PrinterChooser systemPrinterChooser(QWidget* parent);

class PdfPageCanvas;

class PdfViewer : public QWidget {
  Q_OBJECT
 public:
  explicit PdfViewer(QWidget* parent = nullptr);
  ~PdfViewer() override;

  // Opens the file (an empty password); false when it is not a readable PDF.
  bool open(const QString& file);
  void closeDocument();
  bool loaded() const;
  QPdfDocument& document() const { return *document_; }

  int pageCount() const;
  int currentPage() const { return page_; }  // 0-based
  void goToPage(int page);
  void nextPage() { goToPage(page_ + 1); }
  void previousPage() { goToPage(page_ - 1); }

  qreal zoom() const { return zoom_; }
  void setZoom(qreal factor);
  void zoomIn();
  void zoomOut();
  void fitWidth();

  // Finds every place the text stands and goes to the first at or after the current page; the
  // number of places. The places of the shown page are highlighted, the current one more strongly.
  int search(const QString& text);
  void findNext();
  void findPrevious();
  int hitCount() const { return static_cast<int>(hits_.size()); }
  int currentHit() const { return hit_; }
  // Highlighted rectangles of a page, in page points.
  QList<QRectF> highlights(int page) const;
  QList<QRectF> currentHitRects() const;

  // Prints the printer's page range (all pages when it has none); false without a document.
  bool print(QPrinter& printer);

  QToolBar& toolbar() const { return *toolbar_; }

 signals:
  void pageChanged(int page);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showHit();
  void refresh();

  QPdfDocument* document_;
  QPdfSearchModel* search_;
  QToolBar* toolbar_;
  QSpinBox* pageBox_;
  QLabel* pageTotal_;
  QLabel* zoomLabel_;
  QLineEdit* searchBox_;
  QLabel* hitLabel_;
  QScrollArea* scroll_;
  PdfPageCanvas* canvas_;
  int page_ = 0;
  qreal zoom_ = 1.0;
  struct Hit {
    int page;
    QList<QRectF> rects;
  };
  std::vector<Hit> hits_;
  int hit_ = -1;
  QString searched_;
};

// The reader window. Mode 1 views the file; mode 2 prints it and closes with OK.
class PdfReaderWindow : public QDialog {
  Q_OBJECT
 public:
  PdfReaderWindow(const QString& file, int mode, PrinterChooser choosePrinter, QWidget* parent = nullptr);

  // Shows the window (mode 1) or prints without showing it (mode 2); the dialog's result.
  int run();
  PdfViewer& viewer() const { return *viewer_; }

 private:
  void printNow();

  QString file_;
  int mode_;
  PrinterChooser choose_;
  PdfViewer* viewer_;
};

// The reports' viewer port: the reader window over the program's main window.
class QtPdfViewerPort : public PdfViewerPort {
 public:
  explicit QtPdfViewerPort(QWidget* parent, PrinterChooser choosePrinter = {});
  bool showModal(const std::filesystem::path& file, int mode) override;
  // Runs for each reader window before it is shown (tests and pictures look at it there).
  std::function<void(PdfReaderWindow&)> beforeShow;

 private:
  QPointer<QWidget> parent_;
  PrinterChooser choose_;
};

}  // namespace varnok::reports::ui
