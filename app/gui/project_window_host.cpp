/*
 * Forwards the main window's plain QWidget handles to ProjectWindowView, so the main window never
 * needs the view's own type. Each call first casts with qobject_cast; for any other widget or null
 * it does nothing, or returns an empty rectangle or false.
 */
#include "app/gui/project_window_host.h"

#include "window/ui/project_window_view.h"

namespace varnok::ui {

QWidget* createProjectWindowView(TfrmChild& child, QWidget* parent, QObject* receiver, const char* onFocusChanged) {
  auto* view = new ProjectWindowView(child, parent);
  // The connection is string-based, so onFocusChanged must be a SLOT()-style signature; it is
  // skipped when either receiver or slot is null.
  if (receiver && onFocusChanged) QObject::connect(view, SIGNAL(focusChanged()), receiver, onFocusChanged);
  return view;
}
void reloadProjectWindowView(QWidget* view) {
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->reloadFromCore();
}
void postPendingEditOf(QWidget* view) {
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->postPendingEdit();
}
void showCoreFocusOf(QWidget* view) {
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->showCoreFocus();
}

QRect focusedRowOf(QWidget* view) {
  auto* v = qobject_cast<ProjectWindowView*>(view);
  return v ? v->focusedRowOnScreen() : QRect();
}

void followModifiedMark(QWidget* view, QWidget* window) {
  auto* v = qobject_cast<ProjectWindowView*>(view);
  if (!v || !window) return;
  // Copies the current state once before following changes; the window is the connection's
  // context, so it ends when the window is destroyed.
  window->setWindowModified(v->isModified());
  QObject::connect(v, &ProjectWindowView::modifiedChanged, window, [window](bool on) { window->setWindowModified(on); });
}
void markProjectViewSaved(QWidget* view) {
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->markSaved();
}
void markProjectViewChanged(QWidget* view) {
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->markChanged();
}

bool importInterfaceThrough(QWidget* view) {
  auto* v = qobject_cast<ProjectWindowView*>(view);
  if (v) v->importInterface();
  // Reports only whether the view was found, not whether the import succeeded.
  return v != nullptr;
}

}  // namespace varnok::ui
