/*
 * Runs the program's real Qt windows inside the test process. toolkit() creates one QApplication
 * on its first call, after pointing the environment at the offscreen platform, loopback hosts and
 * temporary drive folders; each uses setenv without overwrite, so values a test set earlier win.
 * start_to_main_window clears the previous run's windows, then runs the start-up stages in order.
 * The finders and click helpers look widgets up through the Qt window services. ToolkitRecorder
 * answers message boxes and file dialogs from queues and records each request, shown window and
 * opened URL.
 */
#include "tests/support/gui/GuiTestSupport.h"
#include "core/ControlNames.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/controls/TabControl.h"
#include "app/flash/PreparedFlashPage.h"
#include "app/startup/SharedState.h"
#include "app/startup/Startup.h"
#include "app/toolkit/QtWindowServices.h"

namespace sonivo::testing::gui {
namespace {

// The final 0 leaves any host the environment already names untouched.
void point_hosts_at_loopback() {
  for (const char* name :
       {"SONIVO_MAKER_SITE_HOST", "SONIVO_COMMUNITY_HOST", "SONIVO_PLAYER_HOST"}) {
    setenv(name, "127.0.0.1:9", 0);
  }
}

// The program writes its skin files to C:\Windows and downloads to D:\Tavex\; a test
// run keeps both in a folder of its own unless the test chose drives itself.
void point_drives_at_a_temporary_folder() {
  // If only one drive is set, a folder is still made, but setenv with 0 keeps the given value. For
  // example, with SONIVO_DRIVE_C given, only D ends up at <root>/d.
  if (std::getenv("SONIVO_DRIVE_C") && std::getenv("SONIVO_DRIVE_D")) {
    return;
  }
  // Static, so the capture-less atexit lambda can still reach the path. mkdtemp rewrites the
  // XXXXXX in this string in place. On failure the drives stay as the environment has them.
  static std::string root = (std::filesystem::temp_directory_path() / "sonivo-gui-XXXXXX").string();
  if (!::mkdtemp(root.data())) {
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(root) / "c" / "Windows", ignored);
  std::filesystem::create_directories(std::filesystem::path(root) / "d", ignored);
  setenv("SONIVO_DRIVE_C", (root + "/c").c_str(), 0);
  setenv("SONIVO_DRIVE_D", (root + "/d").c_str(), 0);
  // Removal happens only at normal process exit, and errors are swallowed so nothing throws during
  // exit.
  std::atexit([] {
    std::error_code ignored_too;
    std::filesystem::remove_all(root, ignored_too);
  });
}

}  // namespace

QApplication& toolkit() {
  // The lambda runs once. argc and argv are static because QApplication keeps referring to them
  // for its whole life. The application object is never deleted.
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    point_hosts_at_loopback();
    point_drives_at_a_temporary_folder();
    prepare_toolkit_environment();
    static int argc = 1;
    static char name[] = "sonivo-gui-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

QWidget* start_to_main_window() {
  // toolkit() comes first so a QApplication exists before any widget. process_events lets the
  // shown window handle its pending events before it is looked up.
  toolkit();
  close_all_windows();
  start_toolkit();
  create_shared_state();
  register_release_hook();
  run_initialisation_hooks();
  load_start_window();
  process_events();
  return find_window(main_window::WINDOW);
}

void close_all_windows() {
  app::qt_window_services().reset();
  // Windows closed by a handler are deleted later, from the event loop: a test after this
  // one must not meet them, nor the pages they hold.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app::stop_preparing_flash_page();
}

QWidget* find_window(const std::string& window) {
  return app::qt_window_services().widget({window, ""});
}

QWidget* find_control(const std::string& window, const std::string& control) {
  return app::qt_window_services().widget({window, control});
}

void click(const std::string& window, const std::string& control, Qt::MouseButton button) {
  QWidget* widget = find_control(window, control);
  // On failure ASSERT_NE returns from this void function, so no click is sent to a null widget.
  // The calling test keeps running unless it checks for a fatal failure.
  ASSERT_NE(widget, nullptr) << window << "/" << control;
  QTest::mouseClick(widget, button, Qt::NoModifier, widget->rect().center());
}

void press(const std::string& window, const std::string& control, Qt::MouseButton button,
           QPoint at) {
  QWidget* widget = find_control(window, control);
  ASSERT_NE(widget, nullptr) << window << "/" << control;
  // The default QPoint(-1, -1) marks "no point given", and any negative x sends the press to the
  // centre.
  QTest::mousePress(widget, button, Qt::NoModifier, at.x() < 0 ? widget->rect().center() : at);
}

void select_page(int index) {
  // qobject_cast gives null when the control is missing or is not a TabControl, and the assert
  // catches both cases.
  auto* tabs = find_control_as<app::TabControl>(main_window::WINDOW, main_window::TABS);
  ASSERT_NE(tabs, nullptr);
  tabs->select_page(index);
  process_events();
}

void close_window(const std::string& window) {
  if (QWidget* widget = find_window(window)) {
    widget->close();
  }
}

void process_events() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool run_until(const std::function<bool()>& done, int timeout_ms) {
  // Checked before a loop is built, so a condition that already holds returns at once.
  if (done()) {
    return true;
  }
  QEventLoop loop;
  QTimer check;
  // The 20 ms timer quits the loop as soon as `done` holds. The single-shot timer, owned by the
  // loop, ends it at the timeout. done() is asked once more at the end, so it decides the result
  // either way.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) {
      loop.quit();
    }
  });
  check.start(20);
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

ToolkitRecorder::ToolkitRecorder() = default;

int ToolkitRecorder::answer_message_box(const app::MessageBoxRequest& request) {
  message_boxes.push_back(request);
  // The hook runs after the request is recorded and before the queued answer is taken.
  if (on_message_box) {
    on_message_box(request);
  }
  if (next_message_box_answers.empty()) {
    return BUTTON_OK;
  }
  const int answer = next_message_box_answers.front();
  next_message_box_answers.pop_front();
  return answer;
}

app::FileDialogResult ToolkitRecorder::answer_file_dialog(const app::FileDialogSettings& settings) {
  file_dialogs.push_back(settings);
  // The settings are recorded even when no answer is queued.
  if (next_file_dialog_answers.empty()) {
    return app::FileDialogResult{};
  }
  const app::FileDialogResult answer = next_file_dialog_answers.front();
  next_file_dialog_answers.pop_front();
  return answer;
}

void ToolkitRecorder::window_was_shown(const std::string& window) {
  shown_windows.push_back(window);
  if (on_window_shown) {
    // Queued with zero delay, so it runs from the event loop (inside a modal window's own wait)
    // rather than during the show. on_window_shown is checked again when it runs, in case the test
    // cleared it in between.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, window] {
      if (on_window_shown) {
        on_window_shown(window);
      }
    });
  }
}

}  // namespace sonivo::testing::gui
