// PLACEHOLDER until the project window view (window/ui, target varnok_window_ui) is in the build:
// delete this file when merging it.
#include <QLabel>
#include <QVBoxLayout>

#include "shell/ui/project_window_host.h"
#include "window/project_session.h"

namespace varnok::ui {

QWidget* projectWindowPlaceholder(TfrmChild& child, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName("projectWindowPlaceholder");
  auto* box = new QVBoxLayout(w);
  auto* label = new QLabel(QString::fromUtf8("【占位】工程窗口视图尚未并入此版本。\n工程：%1\n单项工程数：%2")
                               .arg(QString::fromStdString(child.caption()))
                               .arg(child.subProjectCount()),
                           w);
  label->setAlignment(Qt::AlignCenter);
  box->addWidget(label);
  return w;
}

}  // namespace varnok::ui
