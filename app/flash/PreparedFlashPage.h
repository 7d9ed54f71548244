#pragma once
// The next Flash movie's player, ready before the click: one hosting page, off screen on
// the browser boxes' offline profile, in which Ruffle has compiled its WebAssembly and
// built an instance on a blank stage of the page's own. A silent offline box that meets a
// movie takes the page and hands it the movie; Ruffle's next load() then builds the movie's
// fresh instance in tens of milliseconds instead of the better part of a second.
//
// A prepared page has no session, no movie and no rights, and asks nothing but Ruffle's
// files; its session is minted when it is handed its movie (FlashScheme.h). It serves one
// movie. At most one page is prepared at a time, and none while a page taken from here is
// alive: the next is prepared once that page is gone with its box, and only while
// preparation is wanted.

#include <QString>

class QWebEnginePage;

namespace sonivo::app {

struct FlashHosting;

// From now on a page is kept prepared: one is started unless one is prepared already or a
// page taken from here is still alive. Does nothing without Ruffle's files.
void prepare_flash_page();

// Preparation is no longer wanted: the prepared page, if any, goes.
void stop_preparing_flash_page();

// The prepared page, for a box with these settings, handed the movie of `hosting` (at once,
// or as soon as its hosting page has loaded; a page that failed to load is sent to the
// movie's own hosting page instead). The caller owns it from now on. Null when none is
// prepared, or when it was made for other settings.
QWebEnginePage* take_prepared_flash_page(bool offline, bool silent, const FlashHosting& hosting);

// The prepared page, not yet taken (tests); null when there is none.
QWebEnginePage* prepared_flash_page_for_tests();

}  // namespace sonivo::app
