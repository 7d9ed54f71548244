// The 下载 button's handler and its callbacks, with recorded windows and a loopback server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "download/DownloadTab.h"
#include "download/RangeDownloader.h"
#include "download/SharedDownloader.h"
#include "download/StatusTexts.h"
#include "resolve/SafeFileName.h"
#include "tests/download/DownloadTabFixture.h"
#include "tests/support/FaultServer.h"
#include "tests/support/RecordingWindowServices.h"
#include "tests/support/TempFolder.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using sonivo::testing::Fault;
using sonivo::testing::FaultServer;

constexpr int64_t CONTENT_SIZE = 50000;

class DownloadTabTest : public testing::DownloadTabFixture {
 protected:
  DownloadTabTest() : DownloadTabFixture("夜曲.mp3") {}
  void SetUp() override {
    DownloadTabFixture::SetUp();
    ui.set_disabled(main_window::ref::CANCEL_BUTTON, true);
    ui.calls.clear();
  }
};

TEST_F(DownloadTabTest, ProgressTextHasItsFourLines) {
  EXPECT_EQ(
      progress_text(Text("D:\\Tavex\\song.mp3"), 3145728, 1250, 50),
      gbk("D:\\Tavex\\song.mp3\r\n文件尺寸：3145728Bit\r\n下载进度：50%\r\n下载速度：1250 KB/S"));
}

TEST_F(DownloadTabTest, WithoutResolveShowsNoticeButCreatesFolder) {
  start_download();
  EXPECT_FALSE(ui.disabled(main_window::ref::CANCEL_BUTTON));
  ASSERT_FALSE(ui.calls.empty());
  EXPECT_EQ(ui.calls.front(), "set_disabled MainWindow/取消 false");
  ASSERT_EQ(ui.message_boxes.size(), 1u);
  EXPECT_EQ(ui.message_boxes[0].text, gbk("下载地址不正确，请检查地址是否已经解析！"));
  EXPECT_EQ(ui.message_boxes[0].title, gbk("友情提醒："));
  EXPECT_EQ(ui.message_boxes[0].flags, MB_OK);
  EXPECT_TRUE(std::filesystem::is_directory(drive_d.path() / "Tavex"));
  EXPECT_EQ(shared_downloader->initialized(), 0);  // the downloader is not touched
}

TEST_F(DownloadTabTest, DownloadsThenResumesWithOne416) {
  FaultServer server(CONTENT_SIZE);
  resolved_sound().audio_link = Text(server.url());
  start_download();

  EXPECT_EQ(testing::file_contents(target()), FaultServer::pattern(0, CONTENT_SIZE));
  EXPECT_EQ(box_texts(), std::vector<Text>{gbk("下载完毕")});
  EXPECT_FALSE(std::filesystem::exists(record()));      // nothing left to clean up
  EXPECT_FALSE(ui.message_boxes[0].title.has_value());  // the default title
  EXPECT_EQ(ui.position(main_window::ref::PROGRESS_BAR), 100);
  const std::string label = utf8_of(ui.text(main_window::ref::PROGRESS_LABEL));
  EXPECT_EQ(
      label.rfind("D:\\Tavex\\夜曲.mp3\r\n文件尺寸：50000Bit\r\n下载进度：100%\r\n下载速度：", 0),
      0u)
      << label;
  EXPECT_EQ(server.range_log(),
            (std::vector<std::string>{"bytes=0-20479", "bytes=20480-40959", "bytes=40960-61439"}));
  EXPECT_EQ(shared_downloader->referer(), Text());
  EXPECT_EQ(shared_downloader->chunk_size(), 20480);

  // Again: one ranged request past the end, answered 416, nothing appended.
  start_download();
  ASSERT_EQ(server.range_log().size(), 4u);
  EXPECT_EQ(server.range_log().back(), "bytes=50000-70479");
  EXPECT_EQ(testing::file_contents(target()).size(), static_cast<std::size_t>(CONTENT_SIZE));
  EXPECT_EQ(box_texts(), (std::vector<Text>{gbk("下载完毕"), gbk("下载完毕")}));
  EXPECT_FALSE(std::filesystem::exists(record()));
}

// The next press continues the file. Where the server sends validators, they vouch for
// the bytes and no byte is asked for twice; where it sends none, the file's last range is
// asked for once more and compared first.
TEST_F(DownloadTabTest, InterruptedDownloadIsContinuedByTheNextPress) {
  struct Case {
    const char* etag;
    const char* last_modified;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {
      {.etag = "",
       .last_modified = "",
       .ranges = {"bytes=0-20479", "bytes=20480-40959", "bytes=20480-40959", "bytes=0-20479",
                  "bytes=40960-61439"}},
      {.etag = "\"c350-5eb13c40\"",
       .last_modified = "",
       .ranges = {"bytes=0-20479", "bytes=20480-40959", "bytes=20480-40959", "bytes=40960-61439"}},
      {.etag = "",
       .last_modified = "Tue, 05 May 2020 10:00:00 GMT",
       .ranges = {"bytes=0-20479", "bytes=20480-40959", "bytes=20480-40959", "bytes=40960-61439"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.etag << c.last_modified);
    std::filesystem::remove(target());
    ui.message_boxes.clear();
    FaultServer server(CONTENT_SIZE);
    server.set_validators(c.etag, c.last_modified);
    server.set_fault_at(1, Fault::Unavailable503);
    resolved_sound().audio_link = Text(server.url());
    start_download();
    EXPECT_EQ(testing::file_contents(target()).size(), 20480u);
    EXPECT_TRUE(std::filesystem::exists(record()));
    start_download();
    EXPECT_TRUE(testing::file_contents(target()) == FaultServer::pattern(0, CONTENT_SIZE));
    EXPECT_EQ(box_texts(), (std::vector<Text>{Text("Service Unavailable"), gbk("下载完毕")}));
    EXPECT_EQ(server.range_log(), c.ranges);
    EXPECT_FALSE(std::filesystem::exists(record()));
  }
}

TEST_F(DownloadTabTest, ServerIgnoringRangesLeavesFileUnchanged) {
  FaultServer server(CONTENT_SIZE);
  server.set_fault(Fault::Whole200);
  resolved_sound().audio_link = Text(server.url());
  std::filesystem::create_directory(drive_d.path() / "Tavex");
  std::ofstream(target(), std::ios::binary) << "part";
  start_download();
  EXPECT_EQ(box_texts(), std::vector<Text>{gbk("服务器不支持断点续传！")});
  EXPECT_EQ(testing::file_contents(target()), "part");
}

TEST_F(DownloadTabTest, EmptyNameAndFolderWithoutBackslash) {
  FaultServer server(CONTENT_SIZE);
  resolved_sound().audio_link = Text(server.url());
  ui.set_text(main_window::ref::NAME_BOX, Text());
  start_download();
  EXPECT_EQ(box_texts(), std::vector<Text>{gbk("本地文件无法打开")});
  EXPECT_TRUE(server.range_log().empty());

  // "D:\Music" + "song.mp3": the folder is created, the file lands next to it.
  ui.set_text(main_window::ref::FOLDER_BOX, Text("D:\\Music"));
  ui.set_text(main_window::ref::NAME_BOX, Text("song.mp3"));
  start_download();
  EXPECT_TRUE(std::filesystem::is_directory(drive_d.path() / "Music"));
  EXPECT_EQ(testing::file_contents(drive_d.path() / "Musicsong.mp3"),
            FaultServer::pattern(0, CONTENT_SIZE));
}

// The page writes "&" in an attribute as "&amp;": the server is asked for the address the
// page means, while the resolved field keeps the page's text.
TEST_F(DownloadTabTest, CharacterReferencesInTheAudioAddressAreDecodedOnTheWire) {
  FaultServer server(CONTENT_SIZE);
  const Text as_written(server.url() + "?sig=ab12&amp;t=9&#38;x=&lt;1&gt;");
  resolved_sound().audio_link = as_written;
  start_download();

  EXPECT_EQ(box_texts(), std::vector<Text>{gbk("下载完毕")});
  EXPECT_EQ(testing::file_contents(target()), FaultServer::pattern(0, CONTENT_SIZE));
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_EQ(request.target, "/file.bin?sig=ab12&t=9&x=<1>");
  }
  EXPECT_EQ(resolved_sound().audio_link, as_written);
}

// A title of 300 Chinese characters is 900 bytes on the host; the proposed name is cut to
// fit the file system and the download goes through under it.
TEST_F(DownloadTabTest, LongTitleIsProposedAsANameThatCanBeWritten) {
  FaultServer server(CONTENT_SIZE);
  resolved_sound().audio_link = Text(server.url());
  std::string title;
  for (int i = 0; i < 300; ++i) {
    title += "长";
  }
  const Text name = proposed_file_name(gbk(title));
  ui.set_text(main_window::ref::NAME_BOX, name);
  start_download();

  EXPECT_EQ(box_texts(), std::vector<Text>{gbk("下载完毕")});
  const std::string host_name = utf8_of(name);
  EXPECT_LE(host_name.size(), 255u);
  EXPECT_EQ(testing::file_contents(drive_d.path() / "Tavex" / host_name),
            FaultServer::pattern(0, CONTENT_SIZE));
}

// A server that refuses with a reason phrase reading exactly like the text of a file changed
// on the server: the box shows the phrase and no advice, because the run was refused, not
// ended by a changed file.
TEST_F(DownloadTabTest, RefusalThatReadsLikeAChangedFileGetsNoAdvice) {
  FaultServer server(FaultServer::pattern(0, CONTENT_SIZE));
  server.set_fault(Fault{.name = "ReadsLikeAChangedFile",
                         .status = 500,
                         .reason = status_literal(RunOutcome::ContentChanged)});
  resolved_sound().audio_link = Text(server.url());
  start_download();

  EXPECT_EQ(shared_downloader->outcome(), RunOutcome::ServerRefused);
  EXPECT_EQ(box_texts(), std::vector<Text>{status_text_of(RunOutcome::ContentChanged)});
}

}  // namespace
}  // namespace sonivo
