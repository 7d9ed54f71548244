/*
 * Holds one replaceable function for each of the message box, opening an address and the file
 * dialog, plus an optional observer of shown windows. Each is a function-local static that starts
 * empty. The present_* calls use the installed function when there is one and fall back to the Qt
 * default otherwise. Each setter swaps in the new function and returns the old one.
 */
#include "app/toolkit/ToolkitSeams.h"

#include <utility>

#include <QDesktopServices>
#include <QUrl>

#include "app/toolkit/QtText.h"
#include "text/Gbk.h"

namespace sonivo::app {
namespace {
// Each holder is created on first use, so a setter called before anything else still finds it
// ready.
MessageBoxPresenter& message_box_presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}
UrlOpener& url_opener() {
  static UrlOpener opener;
  return opener;
}
FileDialogPresenter& file_dialog_presenter() {
  static FileDialogPresenter presenter;
  return presenter;
}
WindowShownObserver& window_shown_observer() {
  static WindowShownObserver observer;
  return observer;
}
}  // namespace

MessageBoxPresenter set_message_box_presenter(MessageBoxPresenter presenter) {
  return std::exchange(message_box_presenter(), std::move(presenter));
}
UrlOpener set_url_opener(UrlOpener opener) {
  return std::exchange(url_opener(), std::move(opener));
}
FileDialogPresenter set_file_dialog_presenter(FileDialogPresenter presenter) {
  return std::exchange(file_dialog_presenter(), std::move(presenter));
}
WindowShownObserver set_window_shown_observer(WindowShownObserver observer) {
  return std::exchange(window_shown_observer(), std::move(observer));
}

// An empty std::function tests false, which is how installing an empty presenter restores the
// default.
int present_message_box(const MessageBoxRequest& request) {
  if (message_box_presenter()) {
    return message_box_presenter()(request);
  }
  return show_message_box(request);
}

void present_url(const Text& url) {
  if (url_opener()) {
    return url_opener()(url);
  }
  open_url_in_shell(url);
}

FileDialogResult present_file_dialog(const FileDialogSettings& settings) {
  if (file_dialog_presenter()) {
    return file_dialog_presenter()(settings);
  }
  return run_platform_file_dialog(settings);
}

// With no observer installed, a shown window is reported to no one.
void report_window_shown(const std::string& window) {
  if (window_shown_observer()) {
    window_shown_observer()(window);
  }
}

void open_url_in_shell(const Text& url) {
  // TolerantMode lets an address with unescaped characters still parse rather than come out
  // invalid.
  QDesktopServices::openUrl(QUrl(qt(url), QUrl::TolerantMode));
}

}  // namespace sonivo::app
