// The listening window and the cover viewer through the real MainWindow: its buttons
// clicked offscreen, a sound page resolved from a loopback server, the player page and
// the covers served on loopback too.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMovie>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/controls/BrowserBox.h"
#include "app/controls/PictureBox.h"
#include "core/ControlNames.h"
#include "core/Hosts.h"
#include "core/ResolvedSound.h"
#include "core/WindowServices.h"
#include "preview/ListenWindow.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/PlainServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using namespace testing::gui;
using testing::html_page;
using testing::PlainServer;
using testing::SeenRequest;
using testing::TempFolder;

const char* const SOUND_NAME = "夜空中最亮的星（钢琴版）";  // the fixture's

// The fixture page with the values of two of its fields replaced.
std::string replace_value(std::string page, const std::string& start, const std::string& end,
                          const std::string& value) {
  // Only the first occurrence of start is used, and end is searched for only after it, so a
  // matching end earlier in the page is ignored. Only the text between the two markers is replaced
  // and the markers stay. For example, on `src="x"/>` with start `src="` and end `"/>`, the value
  // y gives `src="y"/>`. If either marker is missing, the page comes back unchanged.
  const std::size_t from = page.find(start);
  const std::size_t to = page.find(end, from + start.size());
  if (from == std::string::npos || to == std::string::npos) {
    return page;
  }
  return page.replace(from + start.size(), to - from - start.size(), value);
}
std::string sound_page(const std::string& audio_link, const std::string& cover_url) {
  // The fixture is read afresh on each call, so pages built for different cases never share edits.
  std::string page = testing::file_contents(std::string(SONIVO_TEST_DATA) + "/sound_page.html");
  // The audio link goes into the data-url of book_radio, and the cover goes into the src of the
  // img whose alt is cover.
  page = replace_value(page, "book_radio\" data-url=\"", "\">", audio_link);
  return replace_value(page, "alt=\"cover\" src=\"", "\"/>", cover_url);
}

// Types the address into 编辑框_地址 and clicks 解析.
void resolve(const Text& address) {
  // An ASSERT inside this void helper returns from resolve only, so the calling test carries on
  // and fails at its own checks.
  auto* edit = find_control_as<QLineEdit>(main_window::WINDOW, main_window::ADDRESS_BOX);
  ASSERT_NE(edit, nullptr);
  // The box is cleared first so that a second resolve in the same test, as in the cover loop, does
  // not append to the previous address.
  edit->clear();
  QTest::keyClicks(edit, QString::fromStdString(utf8_of(address)));
  click(main_window::WINDOW, main_window::RESOLVE_BUTTON);
}

// The requests for the player page, which a loopback server stands in for.
std::vector<SeenRequest> player_requests(const PlainServer& player) {
  // Requests keep the server's order, so front() is the first request for the player and back() is
  // the last.
  std::vector<SeenRequest> asked;
  for (const SeenRequest& seen : player.requests()) {
    if (seen.path == "/plus/player.swf") {
      asked.push_back(seen);
    }
  }
  return asked;
}

// Each test starts at the main window with an empty resolved sound, so nothing resolved by an
// earlier test can reach the buttons.
class PreviewGui : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = start_to_main_window();
    ASSERT_NE(main_, nullptr);
    resolved_sound() = ResolvedSound();
  }
  void TearDown() override {
    // The callbacks capture the test body's locals by reference, and those are gone once the body
    // returns, so the hook is dropped before any window is closed.
    recorder.on_window_shown = nullptr;
    close_all_windows();
    resolved_sound() = ResolvedSound();
  }

  // Records the message boxes, shown windows and file dialogs the application asks for, and
  // supplies on_window_shown and the queued file dialog answers.
  ToolkitRecorder recorder;
  QWidget* main_ = nullptr;
};

TEST_F(PreviewGui, BothButtonsGiveTheirNoticeBeforeAnyResolve) {
  // With nothing resolved, each button shows its own notice. No window besides the main one is
  // ever shown.
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);
  click(main_window::WINDOW, main_window::COVER_BUTTON);
  ASSERT_EQ(recorder.message_boxes.size(), 2u);
  EXPECT_EQ(recorder.message_boxes[0].text, gbk("请输入链接地址后再进行试听！"));
  EXPECT_EQ(recorder.message_boxes[0].title, gbk("信息："));
  EXPECT_EQ(recorder.message_boxes[0].flags, MB_OK);
  EXPECT_EQ(recorder.message_boxes[1].text, gbk("图片地址不正确，请检查地址是否已经解析！"));
  EXPECT_EQ(recorder.message_boxes[1].title, gbk("友情提醒："));
  EXPECT_EQ(recorder.message_boxes[1].flags, MB_OK);
  EXPECT_EQ(recorder.shown_windows, std::vector<std::string>{main_window::WINDOW});
}

TEST_F(PreviewGui, ListenWindowOpensCentredWithTheNameAndTheEncodedPlayerAddress) {
  PlainServer player;
  player.answer("/plus/player.swf", {"<html><body>player</body></html>", "text/html"});
  // Points the player address at the loopback server.
  const testing::ScopedEnvironment player_host("SONIVO_PLAYER_HOST", player.host());
  // The link carries a space, ?, =, & and #, so that each has to be percent-encoded.
  const std::string link = "http://127.0.0.1:9/a b.mp3?x=1&y=2#t";
  PlainServer pages;
  pages.answer("/sound/1", html_page(sound_page(link, "http://127.0.0.1:9/c.png")));
  resolve(Text(pages.url("/sound/1")));
  ASSERT_EQ(resolved_sound().audio_link, Text(link));

  Text caption;
  QString address;
  QRect geometry;
  bool main_disabled = false;
  bool focus_in_browser = false;
  bool closed_by_esc = false;
  // Everything is read while the listen window is showing, and the callback closes the window
  // itself so that the click which opened it can return.
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    QWidget* listen = find_window(listen_window::WINDOW);
    caption = window_services().text(listen_window::ref::WINDOW);
    geometry = QRect(listen->pos(), listen->size());
    main_disabled = !main_->isEnabled();
    auto* browser =
        find_control_as<app::BrowserBox>(listen_window::WINDOW, listen_window::PLAYER_BROWSER);
    ASSERT_NE(browser, nullptr);
    address = browser->address();
    // Bounded wait for the browser box to ask the player page for the sound.
    for (int i = 0; i < 300 && player_requests(player).empty(); ++i) {
      QTest::qWait(100);
    }
    // Esc as the keyboard sends it: to the window, which hands it to the focused control,
    // the browser box's own view.
    QWidget* focus = QApplication::focusWidget();
    // Focus counts if it sits on the browser box or on any widget inside it, which is where Esc
    // has to start.
    focus_in_browser = focus && (focus == browser || browser->isAncestorOf(focus));
    // The key goes to the native window handle rather than to a widget, so it takes the same path
    // as a real key press.
    QTest::keyClick(listen->windowHandle(), Qt::Key_Escape);
    process_events();
    closed_by_esc = find_window(listen_window::WINDOW) == nullptr;
    // If Esc did not close the window, it is closed here anyway, so the test fails on
    // closed_by_esc instead of hanging.
    if (!closed_by_esc) {
      close_window(listen_window::WINDOW);
    }
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);

  EXPECT_EQ(caption, gbk("正在试听：") + gbk(SOUND_NAME) + Text(" - ") + site_label());
  // Every reserved character of the link is encoded: ':' becomes %3A, '/' %2F, space %20, '?' %3F,
  // '=' %3D, '&' %26 and '#' %23. The link's own query and fragment therefore stay inside the url
  // value.
  EXPECT_EQ(address.toStdString(), "http://" + player.host() +
                                       "/plus/player.swf?url=http%3A%2F%2F127.0.0.1%3A9%2Fa%20b."
                                       "mp3%3Fx%3D1%26y%3D2%23t");
  // The player reads back the whole address as one value.
  const std::vector<SeenRequest> asked = player_requests(player);
  ASSERT_FALSE(asked.empty());
  ASSERT_TRUE(asked.front().has_param("url"));
  EXPECT_EQ(asked.front().param("url"), link);
  // Exactly one parameter arrives, so x and y did not split off as parameters of the player
  // request.
  EXPECT_EQ(asked.back().params.size(), 1u);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Centring uses a size 6 wider and 28 taller than the 380 x 43 window. On a 1920 x 1040 area at
  // the origin this gives x = (1920-386)/2 = 767 and y = (1040-71)/2 = 484.
  EXPECT_EQ(geometry, QRect(area.x() + (area.width() - 386) / 2,
                            area.y() + (area.height() - 71) / 2, 380, 43));
  EXPECT_TRUE(main_disabled);
  EXPECT_TRUE(focus_in_browser);
  EXPECT_TRUE(closed_by_esc);
  // The main window is enabled again once the listen window has closed.
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_EQ(find_window(listen_window::WINDOW), nullptr);
  EXPECT_EQ(recorder.shown_windows,
            (std::vector<std::string>{main_window::WINDOW, listen_window::WINDOW}));
  EXPECT_TRUE(recorder.message_boxes.empty());
}

// --- the cover viewer ---

// Four quadrants: red, blue / lime, yellow (top row, then bottom row).
QImage quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::yellow};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The index is 0 or 2 for the row plus 0 or 1 for the column. In a 40 x 10 image, pixel (25,
      // 7) has y >= 5, giving 2, and x >= 20, adding 1, so it is yellow.
      image.setPixelColor(x, y, colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    }
  }
  return image;
}
// A quality of -1 leaves the encoder's default. The format name picks the encoder, and the encoded
// bytes come back as a string.
std::string encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes.toStdString();
}

using Quadrants = std::vector<QColor>;
const Quadrants RED_BLUE_LIME_YELLOW = {Qt::red, Qt::blue, Qt::green, Qt::yellow};
// The second frame of quadrants.gif (made with ImageMagick: two 24 x 6 frames of four
// 12 x 3 quadrants, 100 ms each, looping).
const Quadrants CYAN_MAGENTA_WHITE_BLACK = {Qt::cyan, Qt::magenta, Qt::white, Qt::black};

// Each RGB channel may differ by at most the tolerance; alpha is not compared.
bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// What the 500 x 500 box shows in each quadrant, at its middle and at its outer corner:
// a stretched picture reaches every edge whatever its proportions.
bool shows(const QImage& shown, const Quadrants& expected, int tolerance) {
  // Middles are the quadrant centres of the 500 x 500 box. Corners sit one pixel inside each edge,
  // so a picture kept in proportion with margins would fail there.
  const QPoint middles[] = {{125, 125}, {375, 125}, {125, 375}, {375, 375}};
  const QPoint corners[] = {{1, 1}, {498, 1}, {1, 498}, {498, 498}};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!near(shown.pixelColor(middles[i]), expected[i], tolerance) ||
        !near(shown.pixelColor(corners[i]), expected[i], tolerance)) {
      return false;
    }
  }
  return true;
}

QImage shown_picture() {
  auto* box = find_control_as<app::PictureBox>(cover_window::WINDOW, cover_window::PICTURE);
  // The grab is what the box currently paints. A missing box gives a null image, which then fails
  // the size check.
  return box ? box->grab().toImage() : QImage();
}

TEST_F(PreviewGui, CoverWindowShowsPngJpegAndAnimatedGifStretchedToTheBox) {
  struct Case {
    const char* name;
    std::string bytes;
    bool animated;
    int tolerance;
  };
  // The cases are a wide 4:1 PNG, a tall 1:4 JPEG and the two-frame GIF. Only the lossy JPEG gets
  // a colour tolerance.
  const Case cases[] = {
      {.name = "png",
       .bytes = encoded(quadrants(40, 10), "PNG"),
       .animated = false,
       .tolerance = 0},  // wide
      {.name = "jpeg",
       .bytes = encoded(quadrants(64, 256), "JPEG", 95),
       .animated = false,
       .tolerance = 24},  // tall
      {.name = "gif",
       .bytes = testing::file_contents(std::string(SONIVO_TEST_DATA) + "/preview/quadrants.gif"),
       .animated = true,
       .tolerance = 0},
  };
  PlainServer pages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    pages.answer("/cover/" + name, html_page(c.bytes));
    pages.answer("/sound/" + name,
                 html_page(sound_page("http://127.0.0.1:9/a.mp3", pages.url("/cover/" + name))));
    resolve(Text(pages.url("/sound/" + name)));
    // Each case resolves its own page, so the cover address changes on every pass of the loop.
    ASSERT_EQ(resolved_sound().cover_url, Text(pages.url("/cover/" + name)));

    bool looked = false;
    recorder.on_window_shown = [&](const std::string& window) {
      if (window != cover_window::WINDOW) {
        return;
      }
      looked = true;
      auto* box = find_control_as<app::PictureBox>(cover_window::WINDOW, cover_window::PICTURE);
      ASSERT_NE(box, nullptr);
      // The box holds the downloaded bytes exactly as served.
      EXPECT_EQ(box->picture().toStdString(), c.bytes);
      const QImage first = shown_picture();
      EXPECT_EQ(first.size(), QSize(500, 500));
      if (!c.animated) {
        EXPECT_FALSE(box->animated());
        EXPECT_TRUE(shows(first, RED_BLUE_LIME_YELLOW, c.tolerance));
        close_window(cover_window::WINDOW);
        return;
      }
      ASSERT_TRUE(box->animated());
      EXPECT_EQ(box->movie()->state(), QMovie::Running);
      // The movie is already running when the box is grabbed, so either frame may be showing
      // first. The next frame must then be the other one.
      const bool on_first_frame = shows(first, RED_BLUE_LIME_YELLOW, 0);
      EXPECT_TRUE(on_first_frame || shows(first, CYAN_MAGENTA_WHITE_BLACK, 0));
      // The other frame follows (frames last 100 ms; the wait is bounded, not timed).
      const int frame = box->movie()->currentFrameNumber();
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return box->movie()->currentFrameNumber() != frame; }, 10000));
      EXPECT_TRUE(shows(shown_picture(),
                        on_first_frame ? CYAN_MAGENTA_WHITE_BLACK : RED_BLUE_LIME_YELLOW, 0));
      close_window(cover_window::WINDOW);
    };
    click(main_window::WINDOW, main_window::COVER_BUTTON);
    // looked proves the callback ran for the cover window at all.
    EXPECT_TRUE(looked);
    EXPECT_EQ(find_window(cover_window::WINDOW), nullptr);
    EXPECT_TRUE(main_->isEnabled());
  }
  EXPECT_TRUE(recorder.message_boxes.empty());
}

TEST_F(PreviewGui, RightClickSavesTheDownloadedBytesAndProposesTheLastPathInThatWindowOnly) {
  const std::string jpeg = encoded(quadrants(64, 64), "JPEG", 80);
  // The JPEG signature is checked first, so matching bytes later show the file was written without
  // conversion to PNG.
  ASSERT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
  PlainServer pages;
  pages.answer("/cover.jpg", html_page(jpeg));
  pages.answer("/sound/1",
               html_page(sound_page("http://127.0.0.1:9/a.mp3", pages.url("/cover.jpg"))));
  resolve(Text(pages.url("/sound/1")));

  TempFolder folder;
  // The chosen name has a space and non-ASCII characters, and is built from the same folder as the
  // path checked on disk.
  const Text chosen = Text(folder.str()) + gbk("/封面 副本.png");
  const std::filesystem::path saved = folder.path() / "封面 副本.png";
  // The answers are used in order, one per dialog opened.
  recorder.next_file_dialog_answers = {
      {},              // cancelled
      {true, chosen},  // saved
      {},              // cancelled again, the path proposed
      {},              // after reopening
  };
  int openings = 0;
  bool folder_empty_after_cancel = false;
  std::string saved_bytes;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != cover_window::WINDOW) {
      return;
    }
    ++openings;
    // The first opening runs a cancel, a save and a second cancel, reading the folder and the file
    // between clicks. The second opening makes one click only.
    if (openings == 1) {
      click(cover_window::WINDOW, cover_window::PICTURE, Qt::RightButton);
      folder_empty_after_cancel = std::filesystem::is_empty(folder.path());
      click(cover_window::WINDOW, cover_window::PICTURE, Qt::RightButton);
      saved_bytes = testing::file_contents(saved);
      click(cover_window::WINDOW, cover_window::PICTURE, Qt::RightButton);
    } else {
      click(cover_window::WINDOW, cover_window::PICTURE, Qt::RightButton);
    }
    close_window(cover_window::WINDOW);
  };
  click(main_window::WINDOW, main_window::COVER_BUTTON);
  click(main_window::WINDOW, main_window::COVER_BUTTON);

  EXPECT_EQ(openings, 2);
  EXPECT_TRUE(folder_empty_after_cancel);
  EXPECT_EQ(saved_bytes, jpeg);  // JPEG data under a .png name, not converted
  EXPECT_EQ(testing::file_contents(saved), jpeg);
  ASSERT_EQ(recorder.file_dialogs.size(), 4u);
  // The first two dialogs propose no name. The third proposes the path just saved.
  EXPECT_TRUE(recorder.file_dialogs[0].file_name.empty());
  EXPECT_TRUE(recorder.file_dialogs[1].file_name.empty());
  EXPECT_EQ(recorder.file_dialogs[2].file_name, chosen);
  // The reopened window proposes nothing, so the remembered path belonged only to the window that
  // saved it.
  EXPECT_TRUE(recorder.file_dialogs[3].file_name.empty());  // a fresh window
  EXPECT_TRUE(recorder.message_boxes.empty());
}

TEST_F(PreviewGui, UnreachableCoverOpensAnEmptyWindowThatSavesAnEmptyFile) {
  // The port has nothing listening on it, so the cover download fails.
  const Text cover =
      Text("http://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/c.png");
  PlainServer pages;
  pages.answer("/sound/1", html_page(sound_page("http://127.0.0.1:9/a.mp3", utf8_of(cover))));
  resolve(Text(pages.url("/sound/1")));
  ASSERT_EQ(resolved_sound().cover_url, cover);

  TempFolder folder;
  const Text chosen = Text(folder.str() + "/empty.png");
  // A single answer serves the one right click.
  recorder.next_file_dialog_answers = {{true, chosen}};
  bool empty_box = false;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != cover_window::WINDOW) {
      return;
    }
    auto* box = find_control_as<app::PictureBox>(cover_window::WINDOW, cover_window::PICTURE);
    ASSERT_NE(box, nullptr);
    // An empty box has no bytes, no pixmap and no animation.
    empty_box = box->picture().isEmpty() && box->pixmap().isNull() && !box->animated();
    click(cover_window::WINDOW, cover_window::PICTURE, Qt::RightButton);
    close_window(cover_window::WINDOW);
  };
  click(main_window::WINDOW, main_window::COVER_BUTTON);

  EXPECT_TRUE(empty_box);
  EXPECT_EQ(recorder.shown_windows,
            (std::vector<std::string>{main_window::WINDOW, cover_window::WINDOW}));
  const std::filesystem::path saved = folder.path() / "empty.png";
  ASSERT_TRUE(std::filesystem::exists(saved));
  // Saving still writes a file, with zero bytes, and shows no message box.
  EXPECT_EQ(std::filesystem::file_size(saved), 0u);
  EXPECT_TRUE(recorder.message_boxes.empty());
}

}  // namespace
}  // namespace sonivo
