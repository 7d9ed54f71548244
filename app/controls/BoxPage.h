#pragma once
// The pages of the browser boxes: a box's settings decide the profile and the kind of page
// it gets, and a page made here ahead of time (the prepared Flash hosting page) is the same
// page a box would have made itself.
//
// - offline: the off-the-record profile (nothing kept on disk), shared by every offline box;
//   otherwise the browser's default profile.
// - silent: the page raises no dialogs of its own (see BrowserBox.h).
// - text size 0..4: the page's default font size.

#include <QString>
#include <functional>

class QObject;
class QWebEnginePage;
class QWebEngineProfile;

namespace sonivo::app {

QWebEngineProfile* box_profile(bool offline);

QWebEnginePage* new_box_page(bool offline, bool silent, int text_size, QObject* parent);

// True when `page` was made by new_box_page with these two settings.
bool is_box_page_for(const QWebEnginePage* page, bool offline, bool silent);

void set_box_text_size(QWebEnginePage* page, int text_size);

// Tests read the console of silent pages (which drop it otherwise); gives back the
// observer it replaced.
std::function<void(const QString&)> set_box_console_observer_for_tests(
    std::function<void(const QString&)> observer);

}  // namespace sonivo::app
