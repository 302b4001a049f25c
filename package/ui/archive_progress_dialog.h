#pragma once
// 生成投标文件: the borderless window that shows the document archive being written.
#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

#include "package/archive.h"

class QProgressBar;

namespace varnok::ui {

class ArchiveProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ArchiveProgressDialog(QWidget* parent = nullptr);
  // Writes the archive while the window shows; true when the worker reported completion.
  bool run(const std::vector<PackItem>& files, const std::filesystem::path& target, const std::string& password,
           std::string* failure = nullptr);
  int percent() const;
  void setPercent(int percent);
  // Every percent shown, in order (what the user saw move).
  const std::vector<int>& shownPercents() const { return shown_; }

 private:
  QProgressBar* bar_;
  std::vector<int> shown_;
};

}  // namespace varnok::ui
