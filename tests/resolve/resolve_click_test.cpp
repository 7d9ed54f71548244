// The 解析 button of the real MainWindow, clicked offscreen against a loopback sound page.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "core/WindowServices.h"
#include "tests/resolve/SoundPageFixture.h"
#include "tests/support/PlainServer.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using namespace testing::gui;

// Reads a file from the SONIVO_TEST_DATA folder whole. Binary mode keeps the fixture's bytes, line
// ends included, exactly as stored.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(SONIVO_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads a main-window control's text through the global window services the real window is
// registered with.
Text text_of(const std::string& control) {
  return window_services().text({main_window::WINDOW, control});
}

// The recorder captures message boxes, and the real main window receives typed keys and a button
// click. The global resolved record is cleared only after startup, so the press starts from an
// empty record.
TEST(ResolveClick, ClickingTheButtonResolvesTheSoundPage) {
  testing::PlainServer server;
  const std::string page = read_fixture("sound_page.html");
  server.answer("/sound/8842", testing::html_page(page));
  ToolkitRecorder recorder;
  start_to_main_window();
  resolved_sound() = ResolvedSound();
  // The report is appended to whatever the info box already holds, so the text from before the
  // press is kept for comparison.
  const Text info_before = text_of(main_window::INFO_BOX);

  auto* address = find_control_as<QLineEdit>(main_window::WINDOW, main_window::ADDRESS_BOX);
  ASSERT_NE(address, nullptr);
  address->clear();
  // The address is typed key by key into the line edit, so the resolve reads it the way a user
  // would have entered it.
  QTest::keyClicks(address, QString::fromStdString(server.url("/sound/8842")));
  click(main_window::WINDOW, main_window::RESOLVE_BUTTON);

  const Text expected_report = testing::sound_page_report();
  EXPECT_EQ(text_of(main_window::INFO_BOX), info_before + expected_report);
  EXPECT_EQ(text_of(main_window::NAME_BOX), testing::sound_page_file_name());

  const ResolvedSound& sound = resolved_sound();
  EXPECT_EQ(sound.page_text, gbk(page));
  EXPECT_EQ(sound.sound_name, gbk("夜空中最亮的星（钢琴版）"));
  EXPECT_EQ(sound.duration, Text("04:12"));
  EXPECT_EQ(sound.cover_url, Text("https://img.sonivo.example/cover/2019/05/8842_640x640.jpg"));
  EXPECT_EQ(sound.audio_link,
            Text("https://audio.sonivo.example/sound/2019/05/8842.mp3?sign=7f3a9c&amp;"
                 "t=1558400000"));
  // One request shows the press fetched the page exactly once.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(recorder.message_boxes.empty());

  // The windows and the resolved record are global, so both are torn down here to keep them from
  // reaching later tests.
  close_all_windows();
  resolved_sound() = ResolvedSound();
}

}  // namespace
}  // namespace sonivo
