#pragma once
// The PDF view embedded in an attachment page: the document, a page counter and page buttons.
// The core opens and closes files through it (AttachmentViewer).
#include <QWidget>

#include "window/basic_info_rules.h"

class QLabel;
class QPdfDocument;
class QPdfView;
class QToolButton;

namespace varnok::ui {

class PdfPane : public QWidget, public AttachmentViewer {
  Q_OBJECT
 public:
  explicit PdfPane(QWidget* parent = nullptr);
  ~PdfPane() override;

  void closeDocument() override;
  // Raises VarnokError when the file is no readable PDF.
  void openDocument(const std::filesystem::path& file) override;

  QPdfDocument& document() const { return *document_; }
  int pageCount() const;
  int currentPage() const;  // 0-based; -1 without a document
  void goToPage(int page);

 private:
  void updatePages();

  QPdfDocument* document_;
  QPdfView* view_;
  QLabel* pages_;
  QToolButton *previous_, *next_;
};

}  // namespace varnok::ui
