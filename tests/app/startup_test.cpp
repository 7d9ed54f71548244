// Start-up and shutdown: the exit hook and its release order, the fatal stops, the
// program's exit codes. The stops end the process, so they run in a child (death tests).

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/startup/AllocationStop.h"
#include "app/startup/ExitHook.h"
#include "app/startup/SharedState.h"
#include "app/startup/Startup.h"
#include "app/toolkit/TemplateLoader.h"
#include "app/toolkit/ToolkitSeams.h"
#include "core/ControlNames.h"
#include "core/FatalStop.h"
#include "core/ResolvedSound.h"
#include "download/SharedDownloader.h"
#include "notice/WindowList.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using testing::TempFolder;
using namespace testing::gui;

// In the child, every box goes to the standard error stream, where the parent reads it.
void print_boxes() {
  // Each box is printed as one line of flags, title and text in UTF-8 and answered with OK, so a
  // death test's regex can match the box the child raised without a real dialog.
  app::set_message_box_presenter([](const app::MessageBoxRequest& box) {
    std::fprintf(stderr, "BOX flags=%d title=%s text=%s\n", box.flags, utf8_of(box.title).c_str(),
                 utf8_of(box.text).c_str());
    return BUTTON_OK;
  });
}

// The toolkit started in a child, with the window templates of `folder`.
void start_toolkit_with_templates(const QString& folder) {
  // Everything is set up before start_toolkit(), so the start reads its templates from `folder`
  // and any box raised during the start itself is already printed.
  toolkit();
  print_boxes();
  app::set_template_folder(folder);
  start_toolkit();
}

// Path of a marker file that marking_hook writes "ran" into; after a death test the parent can
// tell whether the exit hook ran in the child by whether the file exists.
std::string hook_marker;
void marking_hook() {
  std::ofstream(hook_marker) << "ran";
}

// Each test gets its own TempFolder and points hook_marker into it, so a marker left by one test
// cannot decide another.
class StartupStops : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style re-runs the test binary for the child instead of forking the running
    // process as it stands.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    hook_marker = (folder.path() / "hook-ran").string();
  }
  TempFolder folder;
};

// create_shared_state must leave every text of the resolved sound empty, window_scratch allocated
// and empty, and shared_downloader set; the release hook then frees them, recording each step in
// `trace`.
TEST(SharedState, CreatedEmptyAndReleasedOnceInTheShutdownOrder) {
  struct Case {
    const char* name;
    bool texts_set;
    std::vector<std::string> expected;
  };
  // With all five texts set and two scratch entries, the trace names each text, one window_entry
  // per entry and both containers, in exactly this order; with nothing set, only the two
  // containers appear.
  const std::vector<Case> cases = {
      {.name = "every text set, two entries left",
       .texts_set = true,
       .expected = {"audio_link", "shared_downloader", "page_text", "sound_name", "duration",
                    "cover_url", "window_entry", "window_entry", "window_scratch"}},
      {.name = "nothing resolved",
       .texts_set = false,
       .expected = {"shared_downloader", "window_scratch"}},
  };
  // The toolkit is made once for both cases, while each case creates its own shared state.
  toolkit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    create_shared_state();
    const ResolvedSound& sound = resolved_sound();
    EXPECT_TRUE(sound.audio_link.empty() && sound.page_text.empty() && sound.sound_name.empty() &&
                sound.duration.empty() && sound.cover_url.empty());
    ASSERT_NE(window_scratch, nullptr);
    EXPECT_TRUE(window_scratch->empty());
    EXPECT_NE(shared_downloader, nullptr);
    if (c.texts_set) {
      resolved_sound() = {Text("a"), Text("p"), Text("s"), Text("d"), Text("c")};
      window_scratch->push_back({1, 2});
      window_scratch->push_back({3, 4});
    }
    std::vector<std::string> trace;
    {
      // The seam sends release steps into `trace` only inside this block, so nothing recorded
      // later is appended.
      const testing::ScopedSeam tracing(set_release_trace, &trace);
      register_release_hook();
      terminate_toolkit();
      terminate_toolkit();  // a second termination does not run the hook again
    }
    // The match must be exact, so a second run of the hook would show up as repeated entries.
    EXPECT_EQ(trace, c.expected);
    // After release both pointers are null and the texts are empty again, so the next case's
    // create_shared_state starts from the same state as the first.
    EXPECT_EQ(window_scratch, nullptr);
    EXPECT_EQ(shared_downloader, nullptr);
    EXPECT_TRUE(resolved_sound().audio_link.empty());
    EXPECT_TRUE(resolved_sound().cover_url.empty());
  }
}

// The text is a fixed heading, then an optional 错误代码 line, then an optional 错误信息 line, each
// followed by CRLFs. For example, message 测试 with code 6 gives the heading, 错误代码：6 and 错误信息：测试. An
// empty message drops its line, while a code of -1 is still printed.
TEST(FatalStop, BoxText) {
  struct Case {
    const char* message;
    std::optional<int> code;
    const char* expected;
  };
  const Case cases[] = {
      {.message = "", .code = {}, .expected = "运行时出错!\r\n\r\n"},
      {.message = "载入启动窗口失败",
       .code = {},
       .expected = "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"},
      {.message = "调用DLL命令后发现堆栈错误",
       .code = 6,
       .expected = "运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n"},
      {.message = "", .code = -1, .expected = "运行时出错!\r\n\r\n错误代码：-1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Both sides go through gbk(), so the comparison is made on GBK bytes.
    EXPECT_EQ(fatal_stop_text(gbk(c.message), c.code), gbk(c.expected));
  }
}

// A stop exits with -1, which the parent sees as status 255 because only the low eight bits of an
// exit status reach it. The marker must be absent afterwards, which shows the registered exit hook
// was skipped.
TEST_F(StartupStops, FatalStopShowsItsBoxAndExitsMinusOneWithoutTheHook) {
  EXPECT_EXIT(
      {
        toolkit();
        start_toolkit();
        print_boxes();
        app::register_exit_hook(marking_hook);
        fatal_stop(gbk("测试"), 6);
      },
      ::testing::ExitedWithCode(255),
      "BOX flags=16 title=错误 text=运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：测试\r\n");
  EXPECT_FALSE(std::filesystem::exists(hook_marker));
}

// The box itself failing into a second stop (memory still short while it is built, say)
// ends the process with the same code instead of showing box after box.
TEST_F(StartupStops, AStopDuringTheStopsBoxEndsAtOnceWithMinusOne) {
  // The box callback stops again from inside the first stop. stderr must be exactly "box 1", so
  // the nested stop ends the process without opening a second box.
  EXPECT_EXIT(
      {
        int boxes = 0;
        set_fatal_stop_box([&boxes](const Text&, const Text&, int) {
          std::fprintf(stderr, "box %d\n", ++boxes);
          fatal_stop(gbk("再次"));
        });
        app::register_exit_hook(marking_hook);
        set_exit_hook_forgetter(app::forget_exit_hook);
        fatal_stop(gbk("测试"));
      },
      ::testing::ExitedWithCode(255), "^box 1\n$");
  EXPECT_FALSE(std::filesystem::exists(hook_marker));
}

TEST_F(StartupStops, UnreadableTemplatesAreAFatalStop) {
  std::ofstream(folder.path() / "MainWindow.ui") << "<ui/>";  // the other two are missing
  const QString templates = QString::fromStdString(folder.str() + "/");
  // With two templates missing, start_toolkit itself stops; the regex lets anything, such as the
  // heading, stand between the title and the message.
  EXPECT_EXIT({ start_toolkit_with_templates(templates); }, ::testing::ExitedWithCode(255),
              "title=错误 text=.*错误信息：载入窗口模板数据段出错!");
}

TEST_F(StartupStops, AStartWindowThatDoesNotBuildIsAFatalStop) {
  // All three templates exist but are not templates, so reading them succeeds and the failure only
  // comes when load_start_window builds the start window.
  for (const char* name : {main_window::WINDOW, listen_window::WINDOW, cover_window::WINDOW}) {
    std::ofstream(folder.path() / (std::string(name) + ".ui")) << "not a template";
  }
  const QString templates = QString::fromStdString(folder.str() + "/");
  // The steps follow a real start in order, and the hook registered before the failing load must
  // still not run.
  EXPECT_EXIT(
      {
        start_toolkit_with_templates(templates);
        create_shared_state();
        register_release_hook();
        app::register_exit_hook(marking_hook);
        run_initialisation_hooks();
        load_start_window();
      },
      ::testing::ExitedWithCode(255), "错误信息：载入启动窗口失败");
  EXPECT_FALSE(std::filesystem::exists(hook_marker));
}

TEST_F(StartupStops, AFailedAllocationIsAFatalStopNamingTheBytes) {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the sanitizer's allocator reports the request itself, so the handler
  // installed here would never be reached.
  GTEST_SKIP() << "the sanitizer's allocator reports the huge request itself";
#endif
  // `volatile` hides the size from the compiler, so the new[] is really attempted. 1 << 62 is
  // 4611686018427387904 bytes, and the stop must name that number in decimal.
  EXPECT_EXIT(
      {
        install_allocation_failure_stop();
        volatile std::size_t huge = std::size_t(1) << 62;
        char* block = new char[huge];
        block[0] = 1;
      },
      ::testing::ExitedWithCode(255), "错误信息：分配 4611686018427387904 字节内存失败!");
}

// The whole program, whose window is closed as soon as it is shown; prints the release
// trace and ends with the program's exit code.
[[noreturn]] void run_program_and_close_its_window() {
  // `trace` lives in this frame for the whole run, because the function never returns. std::_Exit
  // skips destructors and atexit handlers, so the printed trace is what the parent gets.
  std::vector<std::string> trace;
  set_release_trace(&trace);
  // The close is queued with a zero timer, so it runs from the event loop after the show, not
  // inside the observer.
  app::set_window_shown_observer([](const std::string& window) {
    if (window == main_window::WINDOW) {
      QTimer::singleShot(0, [] { close_window(main_window::WINDOW); });
    }
  });
  // A last argument of 0 keeps any value already set. The offscreen platform lets Qt run without a
  // display, and the host is a loopback address.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SONIVO_MAKER_SITE_HOST", "127.0.0.1:9", 0);
  // argv is static so that it stays valid for as long as the QApplication built from it exists.
  static char name[] = "sonivo-helper";
  static char* argv[] = {name, nullptr};
  const int code = run_program(1, argv);
  for (const std::string& step : trace) {
    std::fprintf(stderr, "released %s\n", step.c_str());
  }
  // The flush is needed because _Exit does not flush stdio buffers.
  std::fflush(stderr);
  std::_Exit(code);
}

TEST_F(StartupStops, ClosingTheLastWindowEndsTheProgramWithExitCodeZeroAfterTheHook) {
  // Nothing was resolved, so only the two container releases are expected, and the regex may match
  // anywhere in stderr.
  EXPECT_EXIT(run_program_and_close_its_window(), ::testing::ExitedWithCode(0),
              "released shared_downloader\nreleased window_scratch");
}

}  // namespace
}  // namespace sonivo
