/*
 * Carries out the window services with Qt widgets. load_window builds a window from its template
 * and keeps it in windows_ while it is open. Each control call finds its window by object name and
 * its child by name, then runs that widget's ControlKind operation, with writes going through
 * pacer_. Control events reach raise(), which runs the handler bound for that window, control and
 * event. A closed window moves to closed_ and is deleted only when no handler is running. A
 * message box, a window load or a file dialog first puts pending writes on the screen.
 */
#include "app/toolkit/QtWindowServices.h"
#include "app/toolkit/QtText.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "app/controls/SonivoWindow.h"
#include "app/toolkit/ControlKinds.h"
#include "app/toolkit/HostTexts.h"
#include "app/toolkit/TemplateLoader.h"
#include "app/toolkit/ToolkitSeams.h"
#include "platform/process/ProcessId.h"
#include "text/Gbk.h"

namespace sonivo::app {
namespace {

void centre_on_screen(QWidget* window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    return;
  }
  const QRect area = screen->availableGeometry();
  // WINDOW_FRAME is added to the client size so the window's outer frame, not only its inside, is
  // centred in the screen's free area.
  const QSize outer = window->size() + WINDOW_FRAME;
  window->move(area.x() + (area.width() - outer.width()) / 2,
               area.y() + (area.height() - outer.height()) / 2);
}

}  // namespace

QtWindowServices& qt_window_services() {
  static QtWindowServices services;
  return services;
}

void QtWindowServices::bind(const ControlRef& control, Event event, Handler handler) {
  // Binding the same window, control and event again replaces the earlier handler.
  handlers_[{control.window, control.control, event}] = std::move(handler);
}

SonivoWindow* QtWindowServices::open_window(const std::string& name) const {
  for (const QPointer<SonivoWindow>& window : windows_) {
    // The first window with this object name that is not closed; closed windows never match.
    if (window && !window->closed() && window->objectName().toStdString() == name) {
      return window;
    }
  }
  return nullptr;
}

bool QtWindowServices::any_window_open() const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [](const QPointer<SonivoWindow>& w) { return w && !w->closed(); });
}

QWidget* QtWindowServices::widget(const ControlRef& control) const {
  SonivoWindow* window = open_window(control.window);
  // An empty control name stands for the window itself.
  if (!window || control.control.empty()) {
    return window;
  }
  return window->findChild<QWidget*>(QString::fromStdString(control.control));
}

Text QtWindowServices::text(const ControlRef& control) {
  QWidget* w = widget(control);
  // No such widget, or no text reader for its class or any base, reads as empty text.
  const auto read = w ? control_operation(*w, &ControlKind::text) : nullptr;
  return read ? gbk_text(read(*w)) : Text();
}

void QtWindowServices::set_text(const ControlRef& control, const Text& value) {
  QWidget* w = widget(control);
  if (const auto write = w ? control_operation(*w, &ControlKind::set_text) : nullptr) {
    write(*w, qt(value), pacer_);
  }
}

bool QtWindowServices::disabled(const ControlRef& control) {
  QWidget* w = widget(control);
  return w && !w->isEnabled();
}

void QtWindowServices::set_disabled(const ControlRef& control, bool disabled) {
  if (QWidget* w = widget(control)) {
    w->setEnabled(!disabled);
  }
}

int QtWindowServices::position(const ControlRef& control) {
  QWidget* w = widget(control);
  const auto read = w ? control_operation(*w, &ControlKind::position) : nullptr;
  // A control without a position reads as 0.
  return read ? read(*w) : 0;
}

void QtWindowServices::set_position(const ControlRef& control, int position) {
  QWidget* w = widget(control);
  if (const auto write = w ? control_operation(*w, &ControlKind::set_position) : nullptr) {
    write(*w, position, pacer_);
  }
}

Bytes QtWindowServices::picture(const ControlRef& control) {
  QWidget* w = widget(control);
  const auto read = w ? control_operation(*w, &ControlKind::picture) : nullptr;
  if (!read) {
    return {};
  }
  const QByteArray bytes = read(*w);
  return Bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtWindowServices::set_picture(const ControlRef& control, const Bytes& image) {
  QWidget* w = widget(control);
  if (const auto write = w ? control_operation(*w, &ControlKind::set_picture) : nullptr) {
    write(*w, QByteArray(image.data().data(), static_cast<qsizetype>(image.size())));
  }
}

void QtWindowServices::append_text(const ControlRef& edit_box, const Text& text) {
  QWidget* w = widget(edit_box);
  if (const auto append = w ? control_operation(*w, &ControlKind::append_text) : nullptr) {
    append(*w, qt(text));
  }
}

int QtWindowServices::message_box(const Text& text, int flags, const std::optional<Text>& title,
                                  WindowHandle owner) {
  pacer_.flush_pending();
  // With no title given, the box gets a fixed default title.
  return present_message_box({text, flags, title ? *title : gbk("信息："), owner});
}

bool QtWindowServices::load_window(const std::string& name, bool modal) {
  pacer_.flush_pending();
  // A window already open is brought forward and not made again; the modal flag is then ignored
  // and the call returns without waiting.
  if (SonivoWindow* open = open_window(name)) {
    if (open->isMinimized()) {
      open->showNormal();
    }
    open->raise();
    open->activateWindow();
    return true;
  }
  SonivoWindow* window = create_window(name);
  if (!window) {
    return false;
  }
  windows_.emplace_back(window);
  // The window is the connection's context, so the connection ends with the window.
  QObject::connect(window, &SonivoWindow::window_closed, window,
                   [this, window] { window_closed(window); });
  // The order matters: events connected, host texts written, each control's start run, then the
  // Created event. So the Created handler sees the host texts and started controls.
  connect_events(window, name);
  apply_host_texts(name);
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (const auto start = control_operation(*control, &ControlKind::start)) {
      start(*control);
    }
  }
  raise(name, "", Event::Created, {});
  // The Created handler may have closed the window; it is then never shown, and the load still
  // counts as done.
  if (window->closed()) {
    return true;
  }

  centre_on_screen(window);
  if (!modal) {
    window->show();
    report_window_shown(name);
    return true;
  }

  // A modal load disables every other visible top-level window and remembers whether each was
  // enabled, so a window that was already disabled stays so afterwards.
  struct Disabled {
    QPointer<QWidget> window;
    bool was_enabled;
  };
  std::vector<Disabled> others;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isWindow() || !other->isVisible()) {
      continue;
    }
    others.push_back({other, other->isEnabled()});
    other->setEnabled(false);
  }
  // A local event loop that ends when this window closes; it is skipped when the window closed
  // while being shown or a quit is already requested.
  QEventLoop wait;
  QObject::connect(window, &SonivoWindow::window_closed, &wait, &QEventLoop::quit);
  window->show();
  report_window_shown(name);
  if (!window->closed() && !quit_requested_) {
    wait.exec();
  }
  for (const Disabled& other : others) {
    // Windows deleted while the modal one was open are skipped.
    if (other.window) {
      other.window->setEnabled(other.was_enabled);
    }
  }
  return true;
}

void QtWindowServices::open_url(const Text& url) {
  present_url(url);
}

bool QtWindowServices::run_file_dialog(const ControlRef& dialog) {
  QWidget* w = widget(dialog);
  const auto run = w ? control_operation(*w, &ControlKind::run_dialog) : nullptr;
  // False when the control is missing, has no dialog operation, or the user cancelled.
  return run && run(*w, pacer_);
}

void QtWindowServices::pump_events() {
  // Once quit is requested a pump dispatches nothing, leaving the exit to the main loop.
  if (quit_requested_) {
    return;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::vector<TopLevelWindow> QtWindowServices::top_level_windows() {
  std::vector<TopLevelWindow> list;
  const std::uint32_t process = current_process_id();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isWindow()) {
      continue;
    }
    list.push_back({reinterpret_cast<WindowHandle>(window), window->isVisible(), process});
  }
  return list;
}

int QtWindowServices::run_event_loop() {
  loop_started_ = true;
  // With no window open, or quit already requested, the loop is never entered and 0 is returned.
  if (!any_window_open() || quit_requested_) {
    return 0;
  }
  // Qt's own quit on the last window closing is turned off; window_closed makes that choice
  // instead.
  QApplication::setQuitOnLastWindowClosed(false);
  return QApplication::exec();
}

void QtWindowServices::reset() {
  // Every window is hidden first and only then deleted, open ones and closed ones alike; the
  // QPointers give null for windows already gone, and deleting null does nothing.
  for (const QPointer<SonivoWindow>& window : windows_) {
    if (window) {
      window->hide();
    }
  }
  for (const QPointer<SonivoWindow>& window : windows_) {
    delete window.data();
  }
  for (const QPointer<SonivoWindow>& window : closed_) {
    delete window.data();
  }
  windows_.clear();
  closed_.clear();
  handlers_.clear();
  pacer_.forget();
  handler_depth_ = 0;
  loop_started_ = false;
  quit_requested_ = false;
}

void QtWindowServices::connect_events(SonivoWindow* window, const std::string& name) {
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const auto connect = control_operation(*control, &ControlKind::connect_events);
    if (!connect) {
      continue;
    }
    const std::string control_name = control->objectName().toStdString();
    // The callback captures the window and control names by value, so the handler is looked up
    // when the event happens and later bindings are found.
    connect(*control, *window, [this, name, control_name](Event event, const EventArgs& args) {
      raise(name, control_name, event, args);
    });
  }
}

void QtWindowServices::raise(const std::string& window, const std::string& control, Event event,
                             const EventArgs& args) {
  const auto found = handlers_.find({window, control, event});
  if (found == handlers_.end()) {
    return;
  }
  // A copy is run, since the handler may rebind its own key and destroy the stored function.
  const Handler handler = found->second;  // a handler may rebind while it runs
  ++handler_depth_;
  handler(args);
  --handler_depth_;
  // Handlers can raise events in turn; only the outermost one, on returning, destroys the windows
  // closed meanwhile.
  if (handler_depth_ == 0) {
    destroy_closed_windows();
  }
}

// A closed window leaves windows_ at once, so it can no longer be found, but stays alive in
// closed_ while any handler is on the stack.
void QtWindowServices::window_closed(SonivoWindow* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const QPointer<SonivoWindow>& w) { return w == window; }),
                 windows_.end());
  closed_.emplace_back(window);
  if (handler_depth_ == 0) {
    destroy_closed_windows();
  }
  // The last window of the program gone while the loop runs: the quit request, left for
  // the loop (a pump that sees it returns without dispatching).
  if (loop_started_ && !any_window_open() && !quit_requested_) {
    quit_requested_ = true;
    // The loop is asked to exit with 0; quit_requested_ makes sure this happens only once.
    QCoreApplication::exit(0);
  }
}

void QtWindowServices::destroy_closed_windows() {
  for (const QPointer<SonivoWindow>& window : closed_) {
    if (window) {
      // deleteLater defers deletion to the event loop, as a window may be closed from within its
      // own signal or event code.
      window->deleteLater();
    }
  }
  closed_.clear();
}

}  // namespace sonivo::app
