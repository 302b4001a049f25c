/*
 * Builds a modal about box from an AboutBoxText: the window icon on the left, and beside it the
 * title in an enlarged bold font, up to three text lines, the version string and one accepting
 * button. programVersion returns the four numbers the build supplies through VARNOK_VERSION_PARTS.
 * Besides the button, a mouse press on the picture also accepts the dialog.
 */
#include "shell/ui/about_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/qt_text.h"

#ifndef VARNOK_VERSION_PARTS
// When the build defines no version, programVersion reports four zeros.
#define VARNOK_VERSION_PARTS 0, 0, 0, 0
#endif

namespace varnok::ui {

std::array<int, 4> programVersion() { return {VARNOK_VERSION_PARTS}; }

AboutDialog::AboutDialog(const AboutBoxText& text, QWidget* parent) : QDialog(parent) {
  setObjectName("frmAboutBox");
  setWindowTitle(qs(text.caption));
  auto* row = new QHBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setObjectName("picture");
  picture->setPixmap(windowIcon().pixmap(64, 64));
  picture->setAlignment(Qt::AlignTop);
  row->addWidget(picture);
  auto* box = new QVBoxLayout;
  auto* title = new QLabel(qs(text.title), this);
  title->setObjectName("title");
  QFont big = title->font();
  // Scales the inherited size by 1.3, so a 9-point default becomes 11.7 points.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  title->setFont(big);
  box->addWidget(title);
  // There are always three labels, named line1 to line3: entries past the third are not shown, and
  // labels without an entry are created empty and hidden.
  for (size_t i = 0; i < 3; ++i) {
    auto* line = new QLabel(i < text.lines.size() ? qs(text.lines[i]) : QString(), this);
    line->setObjectName(QStringLiteral("line%1").arg(i + 1));
    line->setVisible(i < text.lines.size());
    box->addWidget(line);
  }
  auto* version = new QLabel(qs(text.version), this);
  version->setObjectName("version");
  box->addWidget(version);
  auto* buttons = new QDialogButtonBox(this);
  auto* close = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(buttons);
  row->addLayout(box);
}

// The picture is a direct child, so its geometry and the event position share the dialog's
// coordinates.
void AboutDialog::mousePressEvent(QMouseEvent* event) {
  // Clicking the picture closes the box.
  if (auto* picture = findChild<QLabel*>("picture"); picture && picture->geometry().contains(event->position().toPoint())) {
    accept();
    return;
  }
  // Presses anywhere else keep QDialog's own handling.
  QDialog::mousePressEvent(event);
}

}  // namespace varnok::ui
