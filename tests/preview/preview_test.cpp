/*
 * Exercises the listen and cover preview windows and the HTTP file reader against a recording
 * window-services object and a local picture server. The fixture binds each window's Created event
 * on that object, serves one picture and one 404 page, and sets the player host and site label
 * through scoped environment variables. Each test fills the global resolved_sound() record, opens
 * a window, and checks the recorded message boxes, loaded windows, control texts and pictures.
 * Cover tests queue file-dialog answers before calling save_cover_picture, so that the save goes
 * into a temporary folder. The record is reset in both SetUp and TearDown because it is global and
 * would otherwise carry values from one test into the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "platform/httpread/HttpFileRead.h"
#include "preview/CoverWindow.h"
#include "preview/ListenWindow.h"
#include "tests/support/FaultServer.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/PlainServer.h"
#include "tests/support/RecordingWindowServices.h"
#include "tests/support/TempFolder.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using testing::closed_loopback_port;
using testing::FileDialogAnswer;
using testing::RecordingWindowServices;
using testing::SeenRequest;
using testing::TempFolder;

// Not a real PNG: the viewer must keep and save whatever bytes arrive.
const std::string PICTURE = std::string("\x89PNG\r\n\x1a\n\0\x01\x02\xff", 12);

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resolved_sound() = ResolvedSound{};
    // Route each window's Created event to its handler, so that loading a window through the
    // recording services runs the code the tests check for captions and pictures.
    ui.bind(listen_window::ref::WINDOW, Event::Created,
            [](const EventArgs&) { listen_window_created(); });
    ui.bind(cover_window::ref::WINDOW, Event::Created,
            [](const EventArgs&) { cover_window_created(); });
    // The picture path answers with the exact PICTURE bytes. The missing path answers with an HTML
    // body and status 404, so a test can show that an error body is kept as the picture.
    covers.answer("/cover.png", {PICTURE, "image/png"});
    covers.answer("/missing.png", {"<html>not here</html>", "text/html", 404});
  }
  void TearDown() override { resolved_sound() = ResolvedSound{}; }
  // Turns a path on the local picture server into a full address, wrapped as Text the way the
  // resolved record stores it.
  Text cover_url(const std::string& path) const { return Text(covers.url(path)); }

  RecordingWindowServices ui;
  testing::PlainServer covers;  // cover pictures
  // Both variables hold only for the fixture's lifetime. The expected player address takes its
  // host from the first, and the listen caption ends with the second.
  testing::ScopedEnvironment player_host{"SONIVO_PLAYER_HOST", "player.test.example"};
  testing::ScopedEnvironment site_label{"SONIVO_SITE_LABEL", "label.example"};
};

// With nothing resolved, neither window loads and each shows one notice instead. The listen notice
// keeps the default title, while the cover notice sets its own.
TEST_F(PreviewTest, NoticesBeforeAnyResolve) {
  open_listen_window();
  open_cover_window();
  ASSERT_EQ(ui.message_boxes.size(), 2u);
  EXPECT_EQ(ui.message_boxes[0].text, gbk("请输入链接地址后再进行试听！"));
  EXPECT_EQ(ui.message_boxes[0].flags, MB_OK);
  EXPECT_FALSE(ui.message_boxes[0].title.has_value());  // the default title
  EXPECT_EQ(ui.message_boxes[1].text, gbk("图片地址不正确，请检查地址是否已经解析！"));
  EXPECT_EQ(ui.message_boxes[1].flags, MB_OK);
  EXPECT_EQ(ui.message_boxes[1].title, gbk("友情提醒："));
  EXPECT_TRUE(ui.loaded_windows.empty());
}

// Every reserved character of the link is percent-encoded before it becomes the player's url
// parameter. For example, ":" becomes %3A, "/" becomes %2F, the space becomes %20, "&" becomes %26
// and "#" becomes %23. The caption is the listening prefix, then the name, then " - " and the site
// label.
TEST_F(PreviewTest, ListenWindowCaptionAndEncodedPlayerAddress) {
  resolved_sound().sound_name = gbk("夜曲");
  resolved_sound().audio_link = Text("http://a.example/s 1.mp3?x=1&y=2#t");
  open_listen_window();
  ASSERT_EQ(ui.loaded_windows, std::vector<std::string>{listen_window::WINDOW});
  ASSERT_FALSE(ui.calls.empty());
  // The first recorded call shows the listen window is loaded modal.
  EXPECT_EQ(ui.calls.front(), "load_window ListenWindow modal");
  EXPECT_EQ(ui.text(listen_window::ref::WINDOW), gbk("正在试听：夜曲 - label.example"));
  EXPECT_EQ(ui.text(listen_window::ref::PLAYER_BROWSER).str(),
            "http://player.test.example/plus/player.swf?url="
            "http%3A%2F%2Fa.example%2Fs%201.mp3%3Fx%3D1%26y%3D2%23t");
}

// "&amp;" in the page is "&" in the address: the player gets one parameter "t", not "amp;t".
TEST_F(PreviewTest, PlayerIsHandedTheAddressThePageMeans) {
  // "&amp;" is decoded to "&" and then encoded as %26, and the numeric entity "&#39;" becomes "'"
  // and then %27. So the player sees sig, t and nothing named "amp;t".
  resolved_sound().audio_link = Text("http://a.example/s.mp3?sig=ab12&amp;t=9&#39;");
  EXPECT_EQ(player_address(resolved_sound().audio_link).str(),
            "http://player.test.example/plus/player.swf?url="
            "http%3A%2F%2Fa.example%2Fs.mp3%3Fsig%3Dab12%26t%3D9%27");
  // Without its closing ";" the text "&amp" is not an entity: each bare "&" is encoded as %26 and
  // "amp" stays literal.
  EXPECT_EQ(player_address(Text("a&b&amp c")).str(),
            "http://player.test.example/plus/player.swf?url=a%26b%26amp%20c");
}

// An empty name leaves nothing between the prefix's colon and " - ", and no notice appears,
// because only the audio link decides whether the window opens.
TEST_F(PreviewTest, ListenWindowOpensWithoutName) {
  resolved_sound().audio_link = Text("http://a.example/a.mp3");
  open_listen_window();
  EXPECT_EQ(ui.text(listen_window::ref::WINDOW), gbk("正在试听： - label.example"));
  EXPECT_TRUE(ui.message_boxes.empty());
}

// The GBK text is converted to UTF-8 before encoding, so the one Chinese character becomes three
// %XX bytes. The unreserved characters "~-._" pass through unchanged.
TEST_F(PreviewTest, ChineseInTheAudioAddressTravelsAsUtf8) {
  EXPECT_EQ(player_address(gbk("歌~-._")).str(),
            "http://player.test.example/plus/player.swf?url=%E6%AD%8C~-._");
}

TEST_F(PreviewTest, CoverIsDownloadedAndSavedByteForByte) {
  TempFolder folder;
  resolved_sound().cover_url = cover_url("/cover.png");
  open_cover_window();
  ASSERT_EQ(ui.loaded_windows, std::vector<std::string>{cover_window::WINDOW});
  // The picture control holds the downloaded bytes exactly, even though they are no valid image.
  EXPECT_EQ(ui.picture(cover_window::ref::PICTURE).data(), PICTURE);

  const SeenRequest request = covers.last();
  EXPECT_EQ(request.version, "HTTP/1.0");
  EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(request.header("Accept"), "*/*");

  // Saved under a .jpg-less name: the bytes stay exactly as downloaded.
  const auto target = folder.path() / "cover.png";
  // Each queued answer is consumed by the next file dialog that runs. This one accepts the dialog
  // with the target path.
  ui.next_file_dialog_answers.push_back(FileDialogAnswer{true, Text(target.string())});
  save_cover_picture({});
  EXPECT_EQ(testing::file_contents(target), PICTURE);

  // Cancelled: nothing written, not even to the path the dialog still holds.
  std::ofstream(target, std::ios::binary | std::ios::trunc) << "changed since";
  // No answer is queued for this second save.
  save_cover_picture({});
  ASSERT_FALSE(ui.calls.empty());
  EXPECT_EQ(ui.calls.back(), "run_file_dialog CoverWindow/通用对话框1");
  EXPECT_EQ(testing::file_contents(target), "changed since");
  // Only the one saved file exists in the folder, so the cancelled save created no other file
  // either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// The cover address as the page wrote it in its attribute: the request carries "&", the
// field keeps "&amp;".
TEST_F(PreviewTest, CoverAddressIsReadAsThePageMeansIt) {
  // The address carries a named entity, a hex entity "&#x26;" for "&" and a decimal entity after
  // "n=". Both kinds are decoded before the request is sent.
  const Text as_written = cover_url("/cover.png?sig=ab12&amp;t=9&#x26;n=&#27468;");
  resolved_sound().cover_url = as_written;
  open_cover_window();
  EXPECT_EQ(ui.picture(cover_window::ref::PICTURE).data(), PICTURE);
  const SeenRequest request = covers.last();
  EXPECT_EQ(request.param("sig"), "ab12");
  EXPECT_EQ(request.param("t"), "9");
  EXPECT_FALSE(request.has_param("amp;t"));
  // rfind with a start of 0 is a prefix test. It stops at "n=" and leaves the decoded bytes after
  // it unchecked.
  EXPECT_EQ(request.target.rfind("/cover.png?sig=ab12&t=9&n=", 0), 0u) << request.target;
  // Decoding applies only to the request; the resolved field keeps the text exactly as the page
  // wrote it.
  EXPECT_EQ(resolved_sound().cover_url, as_written);
}

TEST_F(PreviewTest, SavingReplacesAnExistingFileEntirely) {
  TempFolder folder;
  const auto target = folder.path() / "old.jpg";
  // The old content is longer than PICTURE, so any bytes left over would show up after the new
  // ones if the save did not replace the file entirely.
  std::ofstream(target) << "a much longer earlier content than the cover";
  resolved_sound().cover_url = cover_url("/cover.png");
  open_cover_window();
  ui.next_file_dialog_answers.push_back(FileDialogAnswer{true, Text(target.string())});
  save_cover_picture({});
  EXPECT_EQ(testing::file_contents(target), PICTURE);
}

// A 404 response still yields its body as the picture. An address with no listener yields empty
// bytes, yet the window still loads.
TEST_F(PreviewTest, ErrorPageIsKeptAndUnreachableCoverSavesEmptyFile) {
  TempFolder folder;
  resolved_sound().cover_url = cover_url("/missing.png");
  open_cover_window();
  EXPECT_EQ(ui.picture(cover_window::ref::PICTURE).data(), "<html>not here</html>");

  // A closed loopback port: the window still opens, with an empty picture.
  resolved_sound().cover_url =
      Text("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/c.png");
  open_cover_window();
  // Two loaded windows: the error-page one and the unreachable one.
  EXPECT_EQ(ui.loaded_windows.size(), 2u);
  EXPECT_TRUE(ui.picture(cover_window::ref::PICTURE).empty());
  const auto target = folder.path() / "empty.jpg";
  ui.next_file_dialog_answers.push_back(FileDialogAnswer{true, Text(target.string())});
  save_cover_picture({});
  ASSERT_TRUE(std::filesystem::exists(target));
  // Saving empty picture bytes still creates the file, with zero length.
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

TEST_F(PreviewTest, FailedSaveSaysNothing) {
  resolved_sound().cover_url = cover_url("/cover.png");
  open_cover_window();
  // The parent folders of this path do not exist, so the write cannot succeed.
  ui.next_file_dialog_answers.push_back(FileDialogAnswer{true, Text("/nonexistent-dir/x/c.jpg")});
  save_cover_picture({});
  // The failed write shows no message box.
  EXPECT_TRUE(ui.message_boxes.empty());
}

TEST(HttpFileRead, SilentServerIsGivenUp) {
  testing::FaultServer server;
  server.answer("/c", {"never sent"}, testing::Fault::Silent);
  HttpFileReadLimits limits;
  limits.stall_seconds = 1;
  // The scoped seam installs the shorter stall limit only for this test, so a server that never
  // answers makes the read give up after about a second.
  const testing::ScopedSeam impatient(set_http_file_read_limits, limits);
  EXPECT_TRUE(http_file_read(Text(server.url("/c"))).empty());
  // A count of zero from gave_up means the server had not yet dropped the connection when the read
  // returned.
  EXPECT_EQ(server.gave_up(), 0);  // the reader gave up first
}

TEST(HttpFileRead, UnusableAddressesGiveEmptyBytes) {
  // An empty address, text that is not an address, and a non-HTTP scheme each come back as empty
  // bytes rather than failing.
  EXPECT_TRUE(http_file_read(Text()).empty());
  EXPECT_TRUE(http_file_read(Text("not an address")).empty());
  EXPECT_TRUE(http_file_read(Text("ftp://127.0.0.1/x")).empty());
}

}  // namespace
}  // namespace sonivo
