/*
 * Drives resolve_sound_page, which reads the address box, fetches the page, turns it into GBK text
 * and fills the global resolved_sound() fields. It runs against local servers and a recording
 * window-services object. The fixture's resolve() puts an address in the address box, then clears
 * the recorded calls and appends, so each check sees only that press. report() builds the expected
 * info-box text independently of the code under test. The tests cover the exact report and file
 * name, repeated and failed presses, pages without markers, the choice of charset, a large page,
 * unsafe titles, and presses made while a fetch pumps events.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "resolve/ResolveSoundPage.h"
#include "resolve/SafeFileName.h"
#include "tests/resolve/SoundPageFixture.h"
#include "tests/support/FaultServer.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/PlainServer.h"
#include "tests/support/RecordingWindowServices.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using testing::closed_loopback_port;
using testing::html_page;
using testing::PlainServer;
using testing::RecordingWindowServices;

// Returns the named test-data file as raw bytes, read in binary mode.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(SONIVO_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The values the sound page fixture holds, as GBK.
const char* const FIXTURE_NAME = "夜空中最亮的星（钢琴版）";
const char* const FIXTURE_DURATION = "04:12";
const char* const FIXTURE_COVER = "https://img.sonivo.example/cover/2019/05/8842_640x640.jpg";
const char* const FIXTURE_AUDIO =
    "https://audio.sonivo.example/sound/2019/05/8842.mp3?sign=7f3a9c&amp;t=1558400000";

// The layout is a rule of 73 "=", a blank line after each block, then four labelled lines, each
// followed by a blank line, and a closing rule with a single CRLF. For example, the opening rule
// plus "\r\n\r\n" is 73 + 4 = 77 characters.
Text report(const Text& name, const Text& duration, const Text& cover, const Text& audio) {
  const Text rule(std::string(73, '='));
  const Text blank("\r\n\r\n");
  return rule + blank + gbk("声音名称：") + name + blank + gbk("声音时长：") + duration + blank +
         gbk("声音封面：") + cover + blank + gbk("Sonivo链接：") + audio + blank + rule +
         Text("\r\n");
}

// The text a press appends when no field was found: the labels with nothing after them.
Text empty_report() {
  return report(Text(), Text(), Text(), Text());
}

// A page of the fixture's layout with the given UTF-8 title.
std::string page_titled(const std::string& title) {
  // The title appears both in the heading's title attribute and as its text. Duration, audio link
  // and cover are fixed at 01:00, s.mp3 and c.jpg.
  return "<html><body><h1 class=\"s_name\" title=\"" + title + "\">" + title +
         "</h1><span class=\"hide\">01:00</span>"
         "<div class=\"voice-wp-left fl book_radio\" data-url=\"http://a.example/s.mp3\">"
         "<div class=\"voice-container-bg\"><img class=\"blur\" alt=\"cover\" "
         "src=\"http://a.example/c.jpg\"/></div></div></body></html>";
}

class ResolveSoundPageTest : public ::testing::Test {
 protected:
  void SetUp() override { resolved_sound() = ResolvedSound(); }
  void TearDown() override { resolved_sound() = ResolvedSound(); }

  void resolve(const Text& address) {
    windows.set_text(main_window::ref::ADDRESS_BOX, address);
    // Clearing after set_text keeps the address entry out of the calls the tests compare.
    windows.calls.clear();
    windows.appends.clear();
    resolve_sound_page();
  }
  void expect_fixture_fields() {
    const ResolvedSound& sound = resolved_sound();
    EXPECT_EQ(sound.page_text, gbk(read_fixture("sound_page.html")));
    EXPECT_EQ(sound.sound_name, gbk(FIXTURE_NAME));
    EXPECT_EQ(sound.duration, gbk(FIXTURE_DURATION));
    EXPECT_EQ(sound.cover_url, gbk(FIXTURE_COVER));
    EXPECT_EQ(sound.audio_link, gbk(FIXTURE_AUDIO));
  }
  // `what` labels each failure with the case it came from.
  void expect_empty_fields(const std::string& what) {
    const ResolvedSound& sound = resolved_sound();
    EXPECT_EQ(sound.sound_name, Text()) << what;
    EXPECT_EQ(sound.duration, Text()) << what;
    EXPECT_EQ(sound.cover_url, Text()) << what;
    EXPECT_EQ(sound.audio_link, Text()) << what;
  }

  Text url(const std::string& path) const { return Text(server.url(path)); }

  RecordingWindowServices windows;
  PlainServer server;
};

TEST_F(ResolveSoundPageTest, FixturePageGivesTheReportFieldsAndName) {
  server.answer("/sound/8842", html_page(read_fixture("sound_page.html")));
  resolve(url("/sound/8842"));

  expect_fixture_fields();
  // The report written out byte for byte, independent of the helper above.
  const Text expected = testing::sound_page_report();
  EXPECT_EQ(windows.text(main_window::ref::INFO_BOX), expected);
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), testing::sound_page_file_name());

  // Clear the name first, then six separate appends to the info box, then the name.
  const std::string rule(73, '=');
  const std::vector<std::string> calls = {
      "set_text MainWindow/编辑框_名称 ",
      "append MainWindow/编辑框_信息 " + rule + "\r\n\r\n",
      "append MainWindow/编辑框_信息 声音名称：夜空中最亮的星（钢琴版）\r\n\r\n",
      "append MainWindow/编辑框_信息 声音时长：04:12\r\n\r\n",
      std::string("append MainWindow/编辑框_信息 声音封面：") + FIXTURE_COVER + "\r\n\r\n",
      std::string("append MainWindow/编辑框_信息 Sonivo链接：") + FIXTURE_AUDIO + "\r\n\r\n",
      "append MainWindow/编辑框_信息 " + rule + "\r\n",
      "append MainWindow/编辑框_名称 夜空中最亮的星（钢琴版）.mp3",
  };
  EXPECT_EQ(windows.calls, calls);
  ASSERT_EQ(windows.appends.size(), 7u);
  // 73 rule characters plus "\r\n\r\n" give 77.
  EXPECT_EQ(windows.appends[0].length(), 77);
  // The closing rule is 73 characters plus a single "\r\n", which gives 75.
  EXPECT_EQ(windows.appends[5].length(), 75);
}

// The info box grows by a second identical report, while the name box is cleared first on each
// press, so it still holds one name.
TEST_F(ResolveSoundPageTest, SecondPressAppendsAnIdenticalReport) {
  server.answer("/sound/8842", html_page(read_fixture("sound_page.html")));
  resolve(url("/sound/8842"));
  const Text first = windows.text(main_window::ref::INFO_BOX);
  resolve(url("/sound/8842"));

  EXPECT_EQ(windows.text(main_window::ref::INFO_BOX), first + first);
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), testing::sound_page_file_name());
  expect_fixture_fields();
}

// A refused connection wipes every field and the page text instead of keeping the first press's
// values. It still appends a report, now an empty one, and the name box is left with just ".mp3".
TEST_F(ResolveSoundPageTest, FailedFetchLosesTheEarlierValues) {
  server.answer("/sound/8842", html_page(read_fixture("sound_page.html")));
  resolve(url("/sound/8842"));
  const Text first = windows.text(main_window::ref::INFO_BOX);
  resolve(Text("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/sound/8842"));

  EXPECT_EQ(resolved_sound().page_text, Text());
  expect_empty_fields("after a refused connection");
  EXPECT_EQ(windows.text(main_window::ref::INFO_BOX), first + empty_report());
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), Text(".mp3"));
}

TEST_F(ResolveSoundPageTest, PagesWithoutValuesGiveAnEmptyReport) {
  struct BadPage {
    std::string what;
    Text address;
    std::optional<Text> page_text;  // what the conversion leaves, where the page fixes it
  };
  const std::string no_markers =
      "<html><head><title>x</title></head><body><p>gone</p></body></html>";
  server.answer("/no-markers", html_page(no_markers));
  server.answer("/empty", html_page(""));
  server.answer("/nul",
                html_page("<html>" + std::string(1, '\0') + read_fixture("sound_page.html")));
  // The NUL case keeps only "<html>", because the page text ends at the first zero byte and the
  // markers after it are lost. The missing path is not answered, so its page text is left
  // unchecked.
  const std::vector<BadPage> pages = {
      {.what = "unreachable address",
       .address = Text("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/"),
       .page_text = Text()},
      {.what = "page without markers",
       .address = url("/no-markers"),
       .page_text = Text(no_markers)},
      {.what = "empty page", .address = url("/empty"), .page_text = Text()},
      {.what = "NUL byte before the markers", .address = url("/nul"), .page_text = Text("<html>")},
      {.what = "error page", .address = url("/missing"), .page_text = std::nullopt},
  };
  for (const BadPage& page : pages) {
    // A stale name proves the press clears earlier fields even when it finds nothing.
    resolved_sound().sound_name = Text("stale");
    windows.set_text(main_window::ref::INFO_BOX, Text());
    resolve(page.address);
    expect_empty_fields(page.what);
    if (page.page_text) {
      EXPECT_EQ(resolved_sound().page_text, *page.page_text) << page.what;
    }
    EXPECT_EQ(windows.text(main_window::ref::INFO_BOX), empty_report()) << page.what;
    EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), Text(".mp3")) << page.what;
    // All seven appends happen even when every value is empty.
    EXPECT_EQ(windows.appends.size(), 7u) << page.what;
  }
}

TEST_F(ResolveSoundPageTest, PageOfAnotherLayoutFillsOnlyTheFieldsItHolds) {
  // The class is matched without regard to case, so "HIDE" still gives the duration. The title has
  // no closing marker, so no name is taken.
  server.answer("/other", html_page("<html><p><span class=\"HIDE\">03:30</span></p>"
                                    "<h1 class=\"s_name\" title=\"no end marker</html>"));
  resolve(url("/other"));
  const ResolvedSound& sound = resolved_sound();
  EXPECT_EQ(sound.duration, Text("03:30"));
  EXPECT_EQ(sound.sound_name, Text());
  EXPECT_EQ(sound.audio_link, Text());
  EXPECT_EQ(sound.cover_url, Text());
  EXPECT_EQ(windows.text(main_window::ref::INFO_BOX),
            report(Text(), Text("03:30"), Text(), Text()));
}

// The fixture in GBK, still labelled UTF-8 by its header and its meta tag: its bytes are
// no UTF-8, so it is read as the GBK it is.
TEST_F(ResolveSoundPageTest, GbkPageResolvesToItsNameAndReport) {
  const std::string gbk_page = gbk(read_fixture("sound_page.html")).str();
  // Guards that the conversion really changed the bytes; if it had not, the test would prove
  // nothing about GBK.
  ASSERT_NE(gbk_page, read_fixture("sound_page.html"));
  server.answer("/gbk", html_page(gbk_page));
  resolve(url("/gbk"));

  expect_fixture_fields();
  EXPECT_EQ(windows.text(main_window::ref::INFO_BOX), testing::sound_page_report());
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), testing::sound_page_file_name());
  EXPECT_EQ(windows.appends.size(), 7u);
}

// Bytes that read as UTF-8 and as GBK alike ("涓枃" in GBK is "中文" in UTF-8): the
// charset the header or the meta tag names decides; undeclared, UTF-8 is assumed.
TEST_F(ResolveSoundPageTest, DeclaredCharsetDecidesBetweenUtf8AndGbk) {
  // These six bytes are valid UTF-8 and valid GBK alike, so only the declaration can decide.
  const std::string both = "\xE4\xB8\xAD\xE6\x96\x87";
  struct DeclaredCase {
    std::string what;
    std::string content_type;
    std::string meta;
    Text expected_name;
  };
  const std::vector<DeclaredCase> cases = {
      {.what = "header says GBK",
       .content_type = "text/html; charset=GBK",
       .meta = "",
       .expected_name = Text(both)},
      {.what = "header says gb2312 in quotes",
       .content_type = "text/html; charset=\"gb2312\"",
       .meta = "",
       .expected_name = Text(both)},
      {.what = "header says gb18030",
       .content_type = "text/html;charset=gb18030",
       .meta = "",
       .expected_name = Text(both)},
      {.what = "meta charset",
       .content_type = "text/html",
       .meta = "<meta charset=\"gbk\">",
       .expected_name = Text(both)},
      {.what = "meta http-equiv",
       .content_type = "text/html",
       .meta = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GB2312\">",
       .expected_name = Text(both)},
      {.what = "header UTF-8 wins over meta",
       .content_type = "text/html; charset=utf-8",
       .meta = "<meta charset=\"gbk\">",
       .expected_name = gbk("中文")},
      {.what = "nothing declared",
       .content_type = "text/html",
       .meta = "",
       .expected_name = gbk("中文")},
      {.what = "UTF-8 declared",
       .content_type = "text/html; charset=utf-8",
       .meta = "<meta charset=\"utf-8\">",
       .expected_name = gbk("中文")},
  };
  for (const DeclaredCase& c : cases) {
    const std::string page = "<html><head>" + c.meta + "</head>" + page_titled(both);
    // The same path is answered again on each pass, with that case's content type.
    server.answer("/declared", {page, c.content_type});
    resolve(url("/declared"));
    EXPECT_EQ(resolved_sound().sound_name, c.expected_name) << c.what;
    EXPECT_EQ(resolved_sound().duration, Text("01:00")) << c.what;
  }
}

// 50u << 20 is 52,428,800 bytes. Filler stops 4096 bytes short of that, and then the fixture
// follows, so its markers sit near the very end.
TEST_F(ResolveSoundPageTest, FiftyMegabytePageFinishes) {
  std::string page;
  const std::string filler =
      "<li class=\"item\"><a href=\"/voice/1\">钢琴曲 第一首</a><span class=\"n\">12</span></li>\n";
  page.reserve(50u << 20);
  while (page.size() + filler.size() < (50u << 20) - 4096) {
    page += filler;
  }
  page += read_fixture("sound_page.html");
  server.answer("/big", html_page(page));
  resolve(url("/big"));

  const ResolvedSound& sound = resolved_sound();
  // The page text keeps the whole converted page, with nothing cut off.
  EXPECT_EQ(sound.page_text.size(), gbk(page).size());
  EXPECT_EQ(sound.sound_name, gbk(FIXTURE_NAME));
  EXPECT_EQ(sound.duration, gbk(FIXTURE_DURATION));
  EXPECT_EQ(sound.cover_url, gbk(FIXTURE_COVER));
  EXPECT_EQ(sound.audio_link, gbk(FIXTURE_AUDIO));
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), testing::sound_page_file_name());
}

TEST_F(ResolveSoundPageTest, HostileTitleGivesAPlainFileName) {
  struct Hostile {
    std::string title;
    Text proposed;
  };
  // Backslash, slash, colon and "|" each become "_", and a bare ".." becomes "__". Dots inside a
  // longer name stay, as in ".._.._x". Multi-byte GBK characters are kept whole around the
  // replaced separators.
  const std::vector<Hostile> titles = {
      {"..\\..\\x", Text(".._.._x.mp3")}, {"a/b", Text("a_b.mp3")},
      {"con:", Text("con_.mp3")},         {"..", Text("__.mp3")},
      {"誠/亅|x", gbk("誠_亅_x.mp3")},
  };
  for (const Hostile& hostile : titles) {
    server.answer("/hostile", html_page(page_titled(hostile.title)));
    windows.set_text(main_window::ref::INFO_BOX, Text());
    resolve(url("/hostile"));
    // Only the proposed file name is made safe; the name field and the report keep the raw title.
    EXPECT_EQ(resolved_sound().sound_name, gbk(hostile.title)) << hostile.title;
    EXPECT_EQ(windows.text(main_window::ref::INFO_BOX),
              report(gbk(hostile.title), Text("01:00"), Text("http://a.example/c.jpg"),
                     Text("http://a.example/s.mp3")))
        << hostile.title;
    EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), hostile.proposed) << hostile.title;
  }
}

TEST_F(ResolveSoundPageTest, TextTypedDuringTheFetchStaysInFront) {
  server.answer("/sound/8842", html_page(read_fixture("sound_page.html")));
  bool typed = false;
  // on_pump runs while the fetch pumps events. Text typed then lands in the name box after it was
  // cleared but before the name is appended.
  windows.on_pump = [&] {
    if (!typed) {
      typed = true;
      windows.append_text(main_window::ref::NAME_BOX, gbk("我的"));
    }
  };
  resolve(url("/sound/8842"));
  EXPECT_TRUE(typed);
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX), gbk("我的夜空中最亮的星（钢琴版）.mp3"));
}

TEST_F(ResolveSoundPageTest, SecondResolveDuringASlowFetchRunsInsideTheFirst) {
  testing::FaultServer held;
  // held_after(512) stops the slow page after 512 bytes until release(), so the nested press runs
  // while the first is still waiting for its page.
  held.answer("/slow", html_page(read_fixture("sound_page.html")), testing::held_after(512));
  held.answer("/fast", html_page(page_titled("第二首")));

  int nested = 0;
  std::size_t requests_before_nested = 0;
  windows.on_pump = [&] {
    // Only the first pump starts a nested press; later pumps do nothing.
    if (nested++ == 0) {
      requests_before_nested = held.requests().size();
      windows.set_text(main_window::ref::ADDRESS_BOX, Text(held.url("/fast")));
      resolve_sound_page();
      held.release();
    }
  };
  resolve(Text(held.url("/slow")));

  ASSERT_GE(nested, 1);
  EXPECT_EQ(requests_before_nested, 1u);  // the first page was already on its way
  // The nested press finishes first, so its report comes first. The outer press's fields are
  // written last and are the ones left in the record.
  EXPECT_EQ(
      windows.text(main_window::ref::INFO_BOX),
      report(gbk("第二首"), Text("01:00"), Text("http://a.example/c.jpg"),
             Text("http://a.example/s.mp3")) +
          report(gbk(FIXTURE_NAME), gbk(FIXTURE_DURATION), gbk(FIXTURE_COVER), gbk(FIXTURE_AUDIO)));
  EXPECT_EQ(windows.text(main_window::ref::NAME_BOX),
            gbk("第二首.mp3夜空中最亮的星（钢琴版）.mp3"));
  expect_fixture_fields();
  EXPECT_EQ(held.requests().size(), 2u);
}

// fetch_page_text cuts the body at the first zero byte. An empty body and an unreachable address
// both give empty text.
TEST(FetchPageText, BodyUpToTheFirstZeroByte) {
  RecordingWindowServices windows;
  PlainServer server;
  server.answer("/nul", html_page(std::string("ab\0cd", 5)));
  server.answer("/plain", html_page("plain body"));
  server.answer("/empty", html_page(""));
  EXPECT_EQ(fetch_page_text(Text(server.url("/nul"))), Text("ab"));
  EXPECT_EQ(fetch_page_text(Text(server.url("/plain"))), Text("plain body"));
  EXPECT_EQ(fetch_page_text(Text(server.url("/empty"))), Text());
  EXPECT_EQ(fetch_page_text(Text("http://127.0.0.1:" + std::to_string(closed_loopback_port()))),
            Text());
}

}  // namespace
}  // namespace sonivo
