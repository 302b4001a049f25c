/*
 * Creates and drives the project window's view through plain QWidget pointers: when
 * VARNOK_HAVE_WINDOW_UI is defined it builds a ProjectWindowView and forwards reload and
 * pending-edit calls to it, and otherwise it returns projectWindowPlaceholder's widget and the two
 * calls do nothing.
 */
#include "shell/ui/project_window_host.h"

#ifdef VARNOK_HAVE_WINDOW_UI
#include "window/ui/project_window_view.h"
#endif

namespace varnok::ui {

#ifdef VARNOK_HAVE_WINDOW_UI
QWidget* createProjectWindowView(TfrmChild& child, QWidget* parent, QObject* receiver, const char* onFocusChanged) {
  auto* view = new ProjectWindowView(child, parent);
  // The string-based connection is made only when both a receiver and a slot are given.
  if (receiver && onFocusChanged) QObject::connect(view, SIGNAL(focusChanged()), receiver, onFocusChanged);
  return view;
}
void reloadProjectWindowView(QWidget* view) {
  // qobject_cast gives null for any other widget, so such calls are ignored.
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->reloadFromCore();
}
void postPendingEditOf(QWidget* view) {
  if (auto* v = qobject_cast<ProjectWindowView*>(view)) v->postPendingEdit();
}
#else
QWidget* createProjectWindowView(TfrmChild& child, QWidget* parent, QObject*, const char*) {
  return projectWindowPlaceholder(child, parent);
}
void reloadProjectWindowView(QWidget*) {}
void postPendingEditOf(QWidget*) {}
#endif

}  // namespace varnok::ui
