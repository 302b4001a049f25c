#pragma once
// The main window's side of the project window view: it is made, re-read and asked for its open
// edit through these.
#include <QWidget>

namespace varnok {
class TfrmChild;
}

namespace varnok::ui {

// The view of the project window; its focusChanged signal (when it has one) goes to onFocusChanged.
QWidget* createProjectWindowView(TfrmChild& child, QWidget* parent, QObject* receiver, const char* onFocusChanged);
void reloadProjectWindowView(QWidget* view);
void postPendingEditOf(QWidget* view);
// After the core moved the focus itself (locating a row): the view shows the node, page and row.
void showCoreFocusOf(QWidget* view);
// The focused grid row on the screen (global coordinates); empty when none is in sight.
QRect focusedRowOf(QWidget* view);
// The modified mark: the view's changes show on the window (its title's "[*]").
void followModifiedMark(QWidget* view, QWidget* window);
void markProjectViewSaved(QWidget* view);
void markProjectViewChanged(QWidget* view);
// The interface import through the view, which shows the accounting report after the message.
// False when the widget is no project window view.
bool importInterfaceThrough(QWidget* view);

}  // namespace varnok::ui
