/*
 * Fakes the window services in memory so handler tests need no widgets. Each control is keyed as
 * "window/control", and its properties live in a map entry that is created on its first read or
 * write. Each call first appends a readable line to `calls`, then changes that state. Handlers are
 * stored under the control key plus "#" and the event word, and `raise` looks them up the same
 * way. `load_window` raises Created on the window itself. Message boxes and file dialogs answer
 * from queues the test fills.
 */
#include "tests/support/RecordingWindowServices.h"

#include <algorithm>

#include "text/Gbk.h"

namespace sonivo::testing {
namespace {

// Gives the fixed word each Event uses inside a handler key. "?" comes back only for a value
// outside the four listed cases.
std::string event_name(Event event) {
  switch (event) {
    case Event::Created:
      return "created";
    case Event::Clicked:
      return "clicked";
    case Event::LeftButtonDown:
      return "left-down";
    case Event::RightButtonDown:
      return "right-down";
  }
  return "?";
}

}  // namespace

RecordingWindowServices::RecordingWindowServices() = default;

// Example: {"MainWindow", "反馈"} gives "MainWindow/反馈". A window itself, with an empty control
// name, gives "MainWindow/".
std::string RecordingWindowServices::key(const ControlRef& control) {
  return control.window + "/" + control.control;
}

void RecordingWindowServices::bind(const ControlRef& control, Event event, Handler handler) {
  // Binding the same control and event again replaces the earlier handler under the same key, for
  // example "MainWindow/反馈#clicked".
  handlers_[key(control) + "#" + event_name(event)] = std::move(handler);
}

bool RecordingWindowServices::raise(const ControlRef& control, Event event, const EventArgs& args) {
  const auto found = handlers_.find(key(control) + "#" + event_name(event));
  if (found == handlers_.end()) {
    return false;
  }
  // Copying out of the map means that if the running handler's own entry is overwritten, only the
  // map's copy is destroyed, not the function being run.
  Handler handler = found->second;  // a handler may rebind while it runs
  handler(args);
  return true;
}

// operator[] creates a default state (empty text, enabled, position 0, no picture), so reading an
// unknown control never fails.
Text RecordingWindowServices::text(const ControlRef& control) {
  return controls_[key(control)].text;
}

void RecordingWindowServices::set_text(const ControlRef& control, const Text& value) {
  calls.push_back("set_text " + key(control) + " " + utf8_of(value));
  controls_[key(control)].text = value;
}

bool RecordingWindowServices::disabled(const ControlRef& control) {
  return controls_[key(control)].disabled;
}

void RecordingWindowServices::set_disabled(const ControlRef& control, bool disabled) {
  calls.push_back("set_disabled " + key(control) + (disabled ? " true" : " false"));
  controls_[key(control)].disabled = disabled;
}

int RecordingWindowServices::position(const ControlRef& control) {
  return controls_[key(control)].position;
}

void RecordingWindowServices::set_position(const ControlRef& control, int position) {
  calls.push_back("set_position " + key(control) + " " + std::to_string(position));
  // Clamped twice: first to 0..32767, then to 0..progress_maximum. For example, 150 with a maximum
  // of 100 stores 100, while `calls` keeps the raw 150. progress_maximum must not be negative,
  // because std::clamp needs its low bound not above its high bound.
  controls_[key(control)].position =
      std::clamp(std::clamp(position, 0, 32767), 0, progress_maximum);
}

Bytes RecordingWindowServices::picture(const ControlRef& control) {
  return controls_[key(control)].picture;
}

void RecordingWindowServices::set_picture(const ControlRef& control, const Bytes& image) {
  // Only the image's byte count goes into the log line, not its bytes.
  calls.push_back("set_picture " + key(control) + " " + std::to_string(image.size()));
  controls_[key(control)].picture = image;
}

void RecordingWindowServices::append_text(const ControlRef& edit_box, const Text& text) {
  calls.push_back("append " + key(edit_box) + " " + utf8_of(text));
  appends.push_back(text);
  // The control's text grows as well, so text() then returns the last set_text value followed by
  // every later append.
  controls_[key(edit_box)].text += text;
}

int RecordingWindowServices::message_box(const Text& text, int flags,
                                         const std::optional<Text>& title, WindowHandle owner) {
  calls.push_back("message_box " + utf8_of(text));
  message_boxes.push_back({text, flags, title, owner});
  // The request is recorded before this check, so message_boxes holds every box whether or not a
  // queued answer was waiting.
  if (next_message_box_answers.empty()) {
    return BUTTON_OK;
  }
  const int answer = next_message_box_answers.front();
  next_message_box_answers.pop_front();
  return answer;
}

bool RecordingWindowServices::load_window(const std::string& window, bool modal) {
  calls.push_back("load_window " + window + (modal ? " modal" : ""));
  loaded_windows.push_back(window);
  // The Created event is raised on the window's own ref with an empty control name, so only a
  // handler bound to the window runs. Success is reported even when none is bound.
  raise({window, ""}, Event::Created);
  return true;
}

void RecordingWindowServices::open_url(const Text& url) {
  calls.push_back("open_url " + utf8_of(url));
  opened_urls.push_back(url);
}

bool RecordingWindowServices::run_file_dialog(const ControlRef& dialog) {
  calls.push_back("run_file_dialog " + key(dialog));
  if (next_file_dialog_answers.empty()) {
    return false;
  }
  const FileDialogAnswer answer = next_file_dialog_answers.front();
  next_file_dialog_answers.pop_front();
  // Only a confirmed answer writes its file name into the dialog's text, where text(dialog) reads
  // it back. A cancelled answer leaves the earlier text.
  if (answer.confirmed) {
    controls_[key(dialog)].text = answer.file_name;
  }
  return answer.confirmed;
}

void RecordingWindowServices::pump_events() {
  if (on_pump) {
    on_pump();
  }
}

std::vector<TopLevelWindow> RecordingWindowServices::top_level_windows() {
  // Returns whatever the test put in `windows`.
  return windows;
}

}  // namespace sonivo::testing
