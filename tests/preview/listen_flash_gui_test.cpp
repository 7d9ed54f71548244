// The listening window playing a real Flash movie: MainWindow resolves a page on a
// loopback server, 在线收听 opens ListenWindow, whose browser box meets a Flash movie at
// the player address (a loopback server of its own), shows it with Ruffle, and the movie
// streams the sound from a third loopback server on another port, another origin.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/BoxPage.h"
#include "app/controls/BrowserBox.h"
#include "app/flash/FlashScheme.h"
#include "app/flash/MovieRequests.h"
#include "app/flash/PreparedFlashPage.h"
#include "app/startup/RuntimeFiles.h"
#include "app/startup/Startup.h"
#include "app/toolkit/ToolkitSeams.h"
#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "preview/ListenWindow.h"
#include "tests/preview/FlashMovie.h"
#include "tests/support/PlainServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using namespace testing::gui;
using testing::PlainServer;
using testing::ScopedEnvironment;
using testing::ScopedSeam;
using testing::TempFolder;

constexpr int WAIT_MS = 20000;  // bounds every wait; a working run needs a few seconds

std::string sound_page(const std::string& audio_link) {
  std::string page = testing::file_contents(std::string(SONIVO_TEST_DATA) + "/sound_page.html");
  const std::string start = "book_radio\" data-url=\"";
  const std::size_t from = page.find(start) + start.size();
  return page.replace(from, page.find("\">", from) - from, audio_link);
}

// The request targets a server saw, as they arrived.
std::vector<std::string> targets(const PlainServer& server) {
  std::vector<std::string> seen;
  for (const testing::SeenRequest& request : server.requests()) {
    seen.push_back(request.target);
  }
  return seen;
}

std::string tone_mp3() {
  return testing::file_contents(std::string(SONIVO_TEST_DATA) + "/preview/tone-1s.mp3");
}

QString page_text(QWebEnginePage* page) {
  QString text;
  bool done = false;
  page->toPlainText([&](const QString& result) {
    text = result;
    done = true;
  });
  (void)run_until([&] { return done; }, WAIT_MS);
  return text;
}

// Waits until `page` has loaded its hosting page; false when it failed or went.
bool loads(QWebEnginePage* page) {
  QPointer<QWebEnginePage> alive(page);
  bool loaded = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
  return run_until([&] { return loaded || alive.isNull(); }, WAIT_MS) && loaded;
}

// The name a prepared hosting page was served under, or an empty text for any other page.
std::string prepared_name(const QWebEnginePage* page) {
  return QUrlQuery(page->requestedUrl()).queryItemValue(QStringLiteral("p")).toStdString();
}

// `player` answers the player address with the movie that streams the sound.
void serve_sound_movie(PlainServer& player) {
  player.answer("/plus/player.swf",
                {testing::sound_playing_movie(), "application/x-shockwave-flash"});
}

std::size_t open_sessions() {
  return app::MovieRequests::instance().session_count();
}

class ListenFlashGui : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = start_to_main_window();
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    recorder.on_window_shown = nullptr;
    close_all_windows();
    resolved_sound() = ResolvedSound();
  }

  // Resolves a page holding `audio_link` and points the player host at `player`.
  void resolve_with_player(const std::string& audio_link, const PlainServer& player) {
    resolve_with_player_host(audio_link, player.host());
  }
  void resolve_with_player_host(const std::string& audio_link, const std::string& player_host) {
    player_host_.emplace("SONIVO_PLAYER_HOST", player_host);
    pages_.answer("/sound/1", testing::html_page(sound_page(audio_link)));
    auto* edit = find_control_as<QLineEdit>(main_window::WINDOW, main_window::ADDRESS_BOX);
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(pages_.url("/sound/1")));
    click(main_window::WINDOW, main_window::RESOLVE_BUTTON);
    ASSERT_EQ(resolved_sound().audio_link, Text(audio_link));
  }

  app::BrowserBox* player_box() {
    return find_control_as<app::BrowserBox>(listen_window::WINDOW, listen_window::PLAYER_BROWSER);
  }

  // Esc as the keyboard sends it, to whatever has the focus in the window.
  bool closes_on_escape() {
    QWidget* listen = find_window(listen_window::WINDOW);
    if (!listen) {
      return false;
    }
    QTest::keyClick(listen->windowHandle(), Qt::Key_Escape);
    process_events();
    const bool closed = find_window(listen_window::WINDOW) == nullptr;
    if (!closed) {
      close_window(listen_window::WINDOW);
    }
    return closed;
  }

  // Opens the listening window on `movie`, served by `home` as the player, and lets it run
  // until `done` holds (bounded); `while_open` runs then, with the window still open.
  void play_movie(
      PlainServer& home, const std::string& movie, const std::function<bool()>& done,
      const std::function<void()>& while_open = [] {}) {
    home.answer("/plus/player.swf", {movie, "application/x-shockwave-flash"});
    resolve_with_player_host(home.url("/a.mp3"), home.host());
    recorder.on_window_shown = [&](const std::string& window) {
      if (window != listen_window::WINDOW) {
        return;
      }
      (void)run_until(done, WAIT_MS);
      while_open();
      close_window(listen_window::WINDOW);
    };
    click(main_window::WINDOW, main_window::LISTEN_BUTTON);
  }

  bool refused_by(const std::string& rule) const {
    return std::find(refusals.begin(), refusals.end(), rule) != refusals.end();
  }

  bool console_has(const std::string& text) const {
    for (const std::string& message : console) {
      if (message.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  ToolkitRecorder recorder;
  QWidget* main_ = nullptr;
  PlainServer pages_;
  std::vector<std::string> console;
  std::vector<std::string> movie_requests;
  std::vector<std::string> refused_requests;
  std::vector<std::string> refusals;  // the rule that refused each of refused_requests

 private:
  void observe_request(const QString& address, const QString& refusal) {
    if (refusal.isEmpty()) {
      movie_requests.push_back(address.toStdString());
    } else {
      refused_requests.push_back(address.toStdString());
      refusals.push_back(refusal.toStdString());
    }
  }

  ScopedSeam<QString> runtime_root_{app::set_runtime_root_for_tests,
                                    QStringLiteral(SONIVO_APP_BUILD_DIR)};
  ScopedSeam<std::function<void(const QString&)>> console_{
      app::set_box_console_observer_for_tests,
      [this](const QString& message) { console.push_back(message.toStdString()); }};
  ScopedSeam<std::function<void(const QString&, const QString&)>> requests_{
      app::set_movie_request_observer_for_tests,
      [this](const QString& address, const QString& refusal) {
        observe_request(address, refusal);
      }};
  std::optional<ScopedEnvironment> player_host_;
};

TEST_F(ListenFlashGui, TheMovieStreamsTheSoundFromAnotherOriginUntilEscClosesTheWindow) {
  PlainServer player;
  PlainServer sound;
  serve_sound_movie(player);
  sound.answer("/tone 1.mp3", {tone_mp3(), "audio/mpeg"});
  const std::string link = sound.origin() + "/tone 1.mp3?x=1&y=2#t";
  resolve_with_player(link, player);

  QPointer<QWebEnginePage> page;
  bool audible = false;
  bool focus_in_box = false;
  bool closed_by_esc = false;
  bool silent_once_closed = false;
  bool main_disabled = false;
  QString address;
  QString session;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    app::BrowserBox* box = player_box();
    ASSERT_NE(box, nullptr);
    main_disabled = !main_->isEnabled();
    // The box shows the movie on a page prepared for it: the page that plays is the box's
    // page once the movie is met.
    (void)run_until(
        [&] {
          audible = audible || box->page()->recentlyAudible();
          return audible && sound.sent("/tone 1.mp3") > 0;
        },
        WAIT_MS);
    page = box->page();
    address = box->address();
    session = box->flash_session();
    // The movie's canvas takes the focus as a user's click on it gives it.
    QWidget* view = box->focusProxy() ? box->focusProxy() : box;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
    process_events();
    QWidget* focus = QApplication::focusWidget();
    focus_in_box = focus && (focus == box || box->isAncestorOf(focus));
    closed_by_esc = closes_on_escape();
    // The window is gone from the screen; the page follows a moment later, but its
    // sound ends now.
    silent_once_closed = page.isNull() || page->isAudioMuted();
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  EXPECT_TRUE(main_disabled);
  EXPECT_TRUE(audible);
  // One GET for exactly the audio address (as a browser sends it: the space escaped, the
  // fragment kept back), its whole body sent.
  EXPECT_EQ(targets(sound), std::vector<std::string>{"/tone%201.mp3?x=1&y=2"});
  EXPECT_EQ(sound.sent("/tone 1.mp3"), 1);
  // The movie received the audio address whole as its `url`.
  EXPECT_TRUE(console_has(link)) << ::testing::PrintToString(console);
  // The box still reads the address written to it; the movie went through our requests.
  EXPECT_EQ(address.toStdString(), utf8_of(player_address(Text(link))));
  EXPECT_TRUE(focus_in_box);
  EXPECT_TRUE(closed_by_esc);
  EXPECT_TRUE(silent_once_closed);
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_EQ(find_window(listen_window::WINDOW), nullptr);
  EXPECT_TRUE(run_until([&] { return page.isNull(); }, WAIT_MS));
  // The session went with the box: its name answers nothing any more.
  EXPECT_FALSE(session.isEmpty());
  EXPECT_EQ(app::MovieRequests::instance().session(session), nullptr);
  EXPECT_EQ(open_sessions(), 0u);
  EXPECT_TRUE(refused_requests.empty());
  EXPECT_TRUE(recorder.message_boxes.empty());
}

// The movie asks for a local file: the request is refused before anything is read, and
// nothing plays. The movie comes under a type that says nothing: its first bytes tell.
TEST_F(ListenFlashGui, AMovieAskingForAFileGetsNothing) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "tone.mp3";
  std::ofstream(file, std::ios::binary) << tone_mp3();
  PlainServer player;
  player.answer("/plus/player.swf", {testing::sound_playing_movie(), "application/octet-stream"});
  const std::string link = "file://" + file.string();
  resolve_with_player(link, player);

  bool audible = false;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    QObject::connect(player_box()->page(), &QWebEnginePage::recentlyAudibleChanged,
                     [&](bool now) { audible = audible || now; });
    (void)run_until([&] { return !refused_requests.empty(); }, WAIT_MS);
    // Were the file played, the page would be audible within this second.
    (void)run_until([] { return false; }, 1000);
    close_window(listen_window::WINDOW);
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  EXPECT_TRUE(console_has(link));
  EXPECT_EQ(refused_requests, std::vector<std::string>{link});
  EXPECT_EQ(refusals, std::vector<std::string>{"not-web-address"});
  ASSERT_EQ(movie_requests.size(), 1u);  // the movie itself only
  EXPECT_EQ(movie_requests[0].rfind("http://" + player.host() + "/plus/player.swf?url=", 0), 0u);
  EXPECT_FALSE(audible);
  EXPECT_TRUE(main_->isEnabled());
}

// The reports a movie's onData sent home: the text after "?got=" of each.
std::vector<std::string> reports(const PlainServer& home) {
  std::vector<std::string> got;
  for (const testing::SeenRequest& seen : home.requests()) {
    if (seen.path == "/report") {
      got.push_back(seen.target.substr(seen.target.find("?got=") + 5));
    }
  }
  return got;
}

// A movie on origin A reads variables from origin B, which has no policy file, and reports
// home: nothing of B's reaches A. The same read from C, whose policy grants A, arrives.
TEST_F(ListenFlashGui, AMovieReadsDataFromAnotherOriginOnlyWithItsPolicy) {
  PlainServer a;
  PlainServer b;
  PlainServer c;
  b.answer("/vars.txt", {"secret=from-b"});
  c.answer("/vars.txt", {"shared=from-c"});
  c.answer("/crossdomain.xml", {"<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/>"
                                "</cross-domain-policy>",
                                "text/xml"});

  a.answer("/report", {"ok"});
  // A failed load ends in onData(undefined), which the movie reports as it would B's text.
  play_movie(a, testing::reporting_movie(b.url("/vars.txt"), a.url("/report")),
             [&] { return !reports(a).empty(); });
  EXPECT_TRUE(refused_by("no-grant-to-read")) << ::testing::PrintToString(refusals);
  EXPECT_EQ(reports(a), std::vector<std::string>{"undefined"});
  EXPECT_FALSE(console_has("from-b"));
  EXPECT_EQ(b.count("GET", "/crossdomain.xml"), 1);

  refusals.clear();
  play_movie(a, testing::reporting_movie(c.url("/vars.txt"), a.url("/report")),
             [&] { return reports(a).size() == 2; });
  // escape() leaves letters and digits only.
  EXPECT_EQ(reports(a), (std::vector<std::string>{"undefined", "shared%3Dfrom%2Dc"}));
  EXPECT_TRUE(console_has("got:shared=from-c"));
  EXPECT_TRUE(refusals.empty()) << ::testing::PrintToString(refusals);
  EXPECT_TRUE(main_->isEnabled());
}

// A POST to an origin without a policy file is never sent; the movie's own origin takes it.
TEST_F(ListenFlashGui, AMoviePostsOnlyWhereItIsGranted) {
  PlainServer a;
  PlainServer b;
  b.answer("/post", {"thanks"});
  a.answer("/report", {"ok"});
  // The refusal comes first, the movie's report of the failed load after it.
  play_movie(a,
             testing::reporting_movie(b.url("/post"), a.url("/report"), testing::LoadMethod::Post),
             [&] { return refused_by("no-grant-to-send") && !reports(a).empty(); });
  EXPECT_TRUE(refused_by("no-grant-to-send")) << ::testing::PrintToString(refusals);
  EXPECT_EQ(b.count("POST", "/post"), 0);
  EXPECT_EQ(b.count("GET", "/crossdomain.xml"), 1);

  a.answer("/post", {"thanks"});
  play_movie(a,
             testing::reporting_movie(a.url("/post"), a.url("/report"), testing::LoadMethod::Post),
             [&] { return reports(a).size() == 2; });
  ASSERT_EQ(a.count("POST", "/post"), 1);
  for (const testing::SeenRequest& seen : a.requests()) {
    if (seen.method == "POST") {
      // LoadVars posts its properties, the handler's name among them.
      EXPECT_NE(seen.body.find("secret=s3"), std::string::npos) << seen.body;
    }
  }
  EXPECT_EQ(reports(a), (std::vector<std::string>{"undefined", "thanks"}));
}

// A page that is not the hosting page (here the about box, showing a page of a host the
// test owns) names the relay, Ruffle's files and the hosting page of a movie that is really
// playing, with its session: in an img, a script, a fetch, an XHR and an iframe. Nothing is
// served to it, and host B hears nothing.
TEST_F(ListenFlashGui, APageCannotUseTheMovieRelay) {
  PlainServer player;
  PlainServer b;
  PlainServer page_host;
  b.answer("/x", {"secret"});
  std::vector<std::string> loaded;
  play_movie(
      player, testing::sound_playing_movie(), [&] { return !movie_requests.empty(); },
      [&] {
        const QString session = player_box()->flash_session();
        ASSERT_FALSE(session.isEmpty());
        const std::string relay =
            "sonivo-flash://player/fetch?s=" + session.toStdString() + "&u=" + b.url("/x") + "&m=";
        const std::string page =
            "<!DOCTYPE html><html><body>"
            "<img src=\"" +
            relay +
            "GET&from=img\">"
            "<img src=\"sonivo-flash://player/ruffle/ruffle.js\">"
            "<script src=\"" +
            relay +
            "GET&from=script\"></script>"
            "<iframe src=\"sonivo-flash://player/host.html?s=" +
            session.toStdString() +
            "\"></iframe>"
            "<script>"
            "fetch('" +
            relay +
            "POST&t=application/json&b=e30=&from=fetch').catch(function(){});"
            "var x = new XMLHttpRequest(); x.open('GET', '" +
            relay +
            "GET&from=xhr'); x.send();"
            "</script></body></html>";
        page_host.answer("/about.html", {page, "text/html"});
        auto* about =
            find_control_as<app::BrowserBox>(main_window::WINDOW, main_window::ABOUT_BROWSER);
        ASSERT_NE(about, nullptr);
        about->set_address(QString::fromStdString(page_host.url("/about.html")));
        (void)run_until([&] { return refusals.size() >= 5; }, WAIT_MS);
        // Whatever is still on its way has a moment more.
        (void)run_until([] { return false; }, 1000);
      });
  EXPECT_TRUE(b.requests().empty());
  EXPECT_GE(refusals.size(), 5u) << ::testing::PrintToString(refused_requests);
  for (const std::string& refusal : refusals) {
    EXPECT_EQ(refusal, "not-from-hosting-page");
  }
  EXPECT_EQ(page_host.count("GET", "/about.html"), 1);
}

// Which origins count as the hosting page's own, as the browser names a request's
// initiator: the scheme, the host and the port all count.
TEST(FlashSchemeInitiator, OnlyTheHostingPagesOwnOriginCounts) {
  struct Case {
    const char* initiator;
    bool hosting_page;
  };
  const Case cases[] = {
      {.initiator = "sonivo-flash://player", .hosting_page = true},
      {.initiator = "http://player", .hosting_page = false},
      {.initiator = "https://player", .hosting_page = false},
      {.initiator = "sonivo-flash://player:8080", .hosting_page = false},
      {.initiator = "sonivo-flash://other", .hosting_page = false},
      {.initiator = "sonivo-flash://player/host.html", .hosting_page = false},
      {.initiator = "", .hosting_page = false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.initiator);
    EXPECT_EQ(app::is_hosting_page_origin(QUrl(QString::fromLatin1(row.initiator))),
              row.hosting_page);
  }
}

// Ruffle's files are plain names in Ruffle's folder: a movie that names a file beside or
// above it through the address of Ruffle's files, which the hosting page reads directly,
// gets nothing, and nothing of the file reaches its home.
TEST_F(ListenFlashGui, AMovieCannotReadAFileThroughRufflesFolder) {
  TempFolder folder;
  const std::filesystem::path secret = folder.path() / "secret.txt";
  std::ofstream(secret) << "secret=climbed";
  PlainServer home;
  home.answer("/report", {"ok"});
  play_movie(home,
             testing::reporting_movie("sonivo-flash://player/ruffle/" + secret.string(),
                                      home.url("/report")),
             [&] { return !reports(home).empty(); });
  EXPECT_EQ(reports(home), std::vector<std::string>{"undefined"});
  EXPECT_FALSE(console_has("climbed"));
}

// A resolve that found a sound prepares the player off screen. The first click comes at
// once, while that page is still starting Ruffle, and plays on it; the window's close lets
// the page go and only then is the next one prepared, which the second opening plays on
// once it is ready and frozen.
TEST_F(ListenFlashGui, EachOpeningPlaysOnAPreparedPageOfItsOwn) {
  PlainServer player;
  PlainServer sound;
  serve_sound_movie(player);
  sound.answer("/a.mp3", {tone_mp3(), "audio/mpeg"});
  resolve_with_player(sound.origin() + "/a.mp3", player);

  std::vector<std::string> prepared;  // the name of each page prepared, before its click
  std::vector<std::string> played_on;
  std::vector<bool> audible;
  std::vector<std::size_t> sessions_while_playing;
  std::vector<QString> second_hand_over;  // what a page said to a second movie handed to it
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    app::BrowserBox* box = player_box();
    ASSERT_NE(box, nullptr);
    bool heard = false;
    (void)run_until(
        [&] {
          heard = heard || box->page()->recentlyAudible();
          return heard;
        },
        WAIT_MS);
    audible.push_back(heard);
    played_on.push_back(prepared_name(box->page()));
    sessions_while_playing.push_back(open_sessions());
    // A page that has its movie takes no other, whoever hands it one.
    QString answer;
    box->page()->runJavaScript(
        QStringLiteral("String(SONIVO_HOSTING.hand_over('other', 'http://127.0.0.1:9/x.swf')) + "
                       "' ' + SONIVO_HOSTING.movie"),
        [&answer](const QVariant& result) { answer = result.toString(); });
    (void)run_until([&] { return !answer.isEmpty(); }, WAIT_MS);
    second_hand_over.push_back(answer);
    close_window(listen_window::WINDOW);
  };

  QWebEnginePage* first = app::prepared_flash_page_for_tests();
  ASSERT_NE(first, nullptr);
  prepared.push_back(prepared_name(first));
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);
  ASSERT_EQ(played_on.size(), 1u);
  EXPECT_EQ(app::prepared_flash_page_for_tests(), nullptr) << "prepared while a page was taken";

  ASSERT_TRUE(run_until([] { return app::prepared_flash_page_for_tests() != nullptr; }, WAIT_MS));
  QWebEnginePage* second = app::prepared_flash_page_for_tests();
  prepared.push_back(prepared_name(second));
  ASSERT_TRUE(loads(second));
  // Ruffle ready on its blank stage, the idle page is frozen until its movie comes.
  EXPECT_TRUE(run_until(
      [&] { return second->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, WAIT_MS));
  EXPECT_EQ(open_sessions(), 0u) << "a prepared page has a session before its movie";
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  ASSERT_EQ(played_on.size(), 2u);
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_EQ(played_on, prepared);
  EXPECT_FALSE(prepared[0].empty());
  EXPECT_NE(prepared[0], prepared[1]);
  EXPECT_EQ(audible, (std::vector<bool>{true, true}));
  EXPECT_EQ(sound.sent("/a.mp3"), 2);
  EXPECT_EQ(sessions_while_playing, (std::vector<std::size_t>{1, 1}));
  ASSERT_EQ(second_hand_over.size(), 2u);
  for (const QString& answer : second_hand_over) {
    // The page keeps the movie it was handed: the player address's answer.
    EXPECT_TRUE(
        answer.startsWith(QString::fromStdString("false " + player.url("/plus/player.swf"))))
        << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("x.swf"))) << answer.toStdString();
  }
  // Every session went with its box.
  EXPECT_TRUE(run_until([] { return open_sessions() == 0; }, WAIT_MS));
  EXPECT_TRUE(refused_requests.empty()) << ::testing::PrintToString(refusals);
  EXPECT_TRUE(main_->isEnabled());
}

// The window closes while the page it took is still starting Ruffle: the page goes with it,
// nothing is left open, and the next page is prepared.
TEST_F(ListenFlashGui, ClosingTheWindowWhileItsPageIsStillPreparedEndsCleanly) {
  PlainServer player;
  serve_sound_movie(player);
  resolve_with_player(player.url("/a.mp3"), player);
  QPointer<QWebEnginePage> taken;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    app::BrowserBox* box = player_box();
    ASSERT_NE(box, nullptr);
    (void)run_until([&] { return !prepared_name(box->page()).empty(); }, WAIT_MS);
    taken = box->page();
    close_window(listen_window::WINDOW);
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  ASSERT_FALSE(taken.isNull()) << "the box did not take the prepared page";
  EXPECT_TRUE(run_until([&] { return taken.isNull(); }, WAIT_MS));
  EXPECT_TRUE(run_until([] { return app::prepared_flash_page_for_tests() != nullptr; }, WAIT_MS));
  EXPECT_TRUE(run_until([] { return open_sessions() == 0; }, WAIT_MS));
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_TRUE(recorder.message_boxes.empty());
}

// A prepared page asks nothing through the relay and has no session until it is handed a
// movie. Its address is served once, to its own navigation: a page in the about box that
// names it, or the relay without a session, gets nothing, nor does a later navigation of the
// program's own to the same address.
TEST_F(ListenFlashGui, APreparedPageAsksNothingAndNothingReachesIt) {
  PlainServer player;
  PlainServer b;
  PlainServer page_host;
  b.answer("/x", {"secret"});
  serve_sound_movie(player);
  resolve_with_player(player.url("/a.mp3"), player);
  QPointer<QWebEnginePage> prepared = app::prepared_flash_page_for_tests();
  ASSERT_FALSE(prepared.isNull());
  ASSERT_TRUE(loads(prepared));
  // Ruffle starts on its blank stage meanwhile; whatever the page would ask, it asks now.
  (void)run_until([] { return false; }, 1500);
  const std::string address = prepared->requestedUrl().toString().toStdString();
  EXPECT_TRUE(movie_requests.empty()) << ::testing::PrintToString(movie_requests);
  EXPECT_TRUE(refused_requests.empty()) << ::testing::PrintToString(refused_requests);
  EXPECT_EQ(open_sessions(), 0u);

  const std::string relay = "sonivo-flash://player/fetch?s=&u=" + b.url("/x") + "&m=GET";
  page_host.answer("/about.html", {"<!DOCTYPE html><html><body><iframe src=\"" + address +
                                       "\"></iframe><img src=\"" + relay +
                                       "&from=img\"><script>"
                                       "var x = new XMLHttpRequest(); x.open('GET', '" +
                                       address + "'); x.send();</script></body></html>",
                                   "text/html"});
  auto* about = find_control_as<app::BrowserBox>(main_window::WINDOW, main_window::ABOUT_BROWSER);
  ASSERT_NE(about, nullptr);
  about->set_address(QString::fromStdString(page_host.url("/about.html")));
  (void)run_until([&] { return refusals.size() >= 3; }, WAIT_MS);
  EXPECT_EQ(refusals, (std::vector<std::string>(3, "not-from-hosting-page")))
      << ::testing::PrintToString(refused_requests);

  QWebEnginePage* again = app::new_box_page(true, true, 2, nullptr);
  again->load(QUrl(QString::fromStdString(address)));
  (void)run_until([&] { return refusals.size() >= 4; }, WAIT_MS);
  delete again;
  ASSERT_EQ(refusals.size(), 4u) << ::testing::PrintToString(refused_requests);
  EXPECT_EQ(refusals[3], "no-session");

  EXPECT_TRUE(b.requests().empty());
  EXPECT_TRUE(movie_requests.empty());
  EXPECT_EQ(app::prepared_flash_page_for_tests(), prepared.data());
  EXPECT_EQ(open_sessions(), 0u);
}

// A player that is a web page is shown as one, without Ruffle.
TEST_F(ListenFlashGui, AnHtmlPlayerPageIsShownAsAPage) {
  PlainServer player;
  PlainServer sound;
  player.answer("/plus/player.swf", {"<html><body>html player</body></html>", "text/html"});
  sound.answer("/a.mp3", {tone_mp3(), "audio/mpeg"});
  resolve_with_player(sound.origin() + "/a.mp3", player);

  QString text;
  QUrl shown;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    QWebEnginePage* page = player_box()->page();
    (void)run_until([&] { return page_text(page) == QLatin1String("html player"); }, WAIT_MS);
    text = page_text(page);
    shown = page->url();
    close_window(listen_window::WINDOW);
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  EXPECT_EQ(text.toStdString(), "html player");
  EXPECT_EQ(shown.scheme().toStdString(), "http");
  const std::vector<std::string> asked = targets(player);  // the browser's favicon besides
  EXPECT_EQ(
      std::count_if(asked.begin(), asked.end(),
                    [](const std::string& t) { return t.rfind("/plus/player.swf?", 0) == 0; }),
      1);
  EXPECT_TRUE(sound.requests().empty());
  EXPECT_TRUE(movie_requests.empty());
}

// Without Ruffle's files the box says in one line that it cannot play the movie.
TEST_F(ListenFlashGui, WithoutRuffleTheBoxSaysItCannotPlayFlash) {
  TempFolder empty_runtime;
  const ScopedSeam empty_root(app::set_runtime_root_for_tests,
                              QString::fromStdString(empty_runtime.str()));
  PlainServer player;
  PlainServer sound;
  serve_sound_movie(player);
  sound.answer("/a.mp3", {tone_mp3(), "audio/mpeg"});
  resolve_with_player(sound.origin() + "/a.mp3", player);

  QString text;
  bool closed_by_esc = false;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    QWebEnginePage* page = player_box()->page();
    (void)run_until([&] { return !page_text(page).isEmpty(); }, WAIT_MS);
    text = page_text(page);
    closed_by_esc = closes_on_escape();
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  EXPECT_EQ(text, QString::fromUtf8("无法播放 Flash 内容"));
  EXPECT_TRUE(closed_by_esc);
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_TRUE(sound.requests().empty());
  EXPECT_TRUE(movie_requests.empty());
  EXPECT_TRUE(recorder.message_boxes.empty());
}

// The whole program, with a player page prepared and loaded when its window closes: the
// page goes before the profile it lives on, and the program ends with exit code 0.
[[noreturn]] void run_program_closing_with_a_prepared_page() {
  app::set_runtime_root_for_tests(QStringLiteral(SONIVO_APP_BUILD_DIR));
  app::set_window_shown_observer([](const std::string& window) {
    if (window != main_window::WINDOW) {
      return;
    }
    app::prepare_flash_page();
    QWebEnginePage* page = app::prepared_flash_page_for_tests();
    if (!page) {
      std::fprintf(stderr, "nothing was prepared\n");
      std::_Exit(3);
    }
    QObject::connect(page, &QWebEnginePage::loadFinished,
                     [] { QTimer::singleShot(0, [] { close_window(main_window::WINDOW); }); });
  });
  setenv("SONIVO_MAKER_SITE_HOST", "127.0.0.1:9", 0);
  static char name[] = "sonivo-helper";
  static char* argv[] = {name, nullptr};
  const int code = run_program(1, argv);
  std::fprintf(stderr, "prepared page left: %s\n",
               app::prepared_flash_page_for_tests() ? "yes" : "no");
  std::_Exit(code);
}

TEST(ListenFlashShutdown, ClosingMainWindowWithAPreparedPageEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_program_closing_with_a_prepared_page(), ::testing::ExitedWithCode(0),
              "prepared page left: no");
}

}  // namespace
}  // namespace sonivo
