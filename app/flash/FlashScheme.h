#pragma once
// The browser boxes show a Flash movie through Ruffle (a Flash Player emulator in
// WebAssembly) on a hosting page of our own URL scheme, sonivo-flash://player/:
//
//   host.html?s=<session>       the hosting page of one movie: Ruffle filling the box
//   host.html?p=<name>          a hosting page prepared ahead (PreparedFlashPage.h): Ruffle
//                               started on a blank stage, no session and no movie until the
//                               program hands it both; served once
//   ruffle/<file>               Ruffle's scripts and WebAssembly, read from the run-time
//                               files beside the executable
//   fetch?s=<session>&u=<address>&m=<method>[&k=movie][&t=<type>&b=<base64 body>]
//        [&h=<JSON list of header lines>]
//                               a request of the movie, judged by the movie sandbox
//                               (sandbox/MovieRights.h) and made by the program's own HTTP
//                               code (MovieRequests)
//
// Qt 6.4's fetch() refuses custom schemes while XMLHttpRequest accepts them, so the hosting
// page replaces window.fetch before Ruffle loads: Ruffle's WebAssembly comes from here, and
// every request of the movie goes through the relay, where the movie gets Flash Player's
// network rights and no more.
//
// Nothing of the scheme answers anyone but its own pages: the hosting page only to the
// box's own navigation (no page can load or frame it), Ruffle's files and the relay only to
// requests whose initiator is the hosting page's origin. An unguessable session names the
// movie whose rights a relayed request gets.

#include <QString>
#include <QUrl>
#include <functional>

class QWebEngineProfile;

namespace sonivo::app {

// Registers the scheme; must run before the QApplication is created.
void register_flash_scheme();

// Lets `profile` serve the scheme (once per profile).
void serve_flash_scheme(QWebEngineProfile* profile);

// A hosting page for the movie at `movie`, with a session of its own that lasts until
// close_flash_hosting().
struct FlashHosting {
  QString session;
  QUrl page;
};
FlashHosting open_flash_hosting(const QUrl& movie);
// Ends the session: its requests under way end unanswered, later ones are refused.
void close_flash_hosting(const QString& session);

// The address of a hosting page without a movie, served once to the navigation that
// prepares it; a later call names another page and the earlier name is no longer served.
QUrl open_prepared_hosting();
// The name of the prepared page is served no more; its page's own navigation, should it
// still come, ends without a report to the test observer.
void close_prepared_hosting();
// The script that hands a prepared hosting page the session's movie and the session. A
// page takes the first it is handed and no other.
QString hand_over_script(const QString& session);

// True when a request's initiator, as the browser records it, is the hosting pages' own
// origin: this scheme, its host, no port.
bool is_hosting_page_origin(const QUrl& initiator);

// False when Ruffle's files are not beside the executable.
bool flash_player_available();

// What a box shows instead of the movie when Ruffle's files are missing.
QString flash_unavailable_html();

// Tests see each request that reached the scheme, once it is decided: the address asked
// for (for the relay, the movie's address) and the rule that refused it, empty when it
// was not refused ("not-from-hosting-page", "no-session" or a name of
// sandbox::refusal_name()).
// Gives back the observer it replaced.
std::function<void(const QString&, const QString&)> set_movie_request_observer_for_tests(
    std::function<void(const QString& address, const QString& refusal)> observer);

}  // namespace sonivo::app
