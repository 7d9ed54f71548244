// MainWindow as its template builds it, and what its own bindings do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/controls/BrowserBox.h"
#include "app/controls/PictureBox.h"
#include "app/controls/TabControl.h"
#include "app/controls/Timer.h"
#include "app/controls/TransparentLabel.h"
#include "app/toolkit/QtWindowServices.h"
#include "app/toolkit/TemplateLoader.h"
#include "core/ControlNames.h"
#include "core/Hosts.h"
#include "core/WindowServices.h"
#include "tests/support/PlainServer.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using namespace testing::gui;

// Reads a main-window control's text through the window services, as the program does. An empty
// control name reads the window's caption, as the caption test shows.
Text text_of(const std::string& control) {
  return window_services().text({main_window::WINDOW, control});
}

// One expected control. A row is checked only on what it fills in.
struct ControlRow {
  const char* name;
  const char* kind;  // the widget's class
  int page;          // -1: on the window; 0..2: a page of 选择夹1
  QRect geometry;
  std::string text;  // caption, initial text or address; "*" for no text to check
  std::function<void(QWidget*)> settings = nullptr;  // none: nothing more to check
};

TEST(MainWindow, EveryControlIsAsTheTemplateGivesIt) {
  // The recorder collects opened addresses, message boxes and shown windows for the checks below.
  ToolkitRecorder recorder;
  start_to_main_window();
  // The hosts are read at run time, so the expected addresses follow them. The last test changes
  // the maker host through the environment.
  const std::string maker = utf8_of(maker_site_host());
  const std::string community = utf8_of(community_host());

  const std::vector<ControlRow> rows = {
      {.name = main_window::BANNER,
       .kind = "sonivo::app::PictureBox",
       .page = -1,
       .geometry = {-3, 0, 470, 152},
       .text = "*",
       .settings =
           [](QWidget* w) {
             // The cast cannot fail here, because the class name is checked against the row before
             // settings runs.
             auto* box = qobject_cast<app::PictureBox*>(w);
             const QImage banner = QImage::fromData(box->picture(), "PNG");
             // The picture is one pixel taller than the 152-high box and is not stretched to fit
             // it.
             EXPECT_EQ(banner.size(), QSize(470, 153));
             EXPECT_FALSE(box->stretch());
             EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
           }},
      {.name = main_window::TABS,
       .kind = "sonivo::app::TabControl",
       .page = -1,
       .geometry = {0, 152, 470, 285},
       .text = "*",
       .settings =
           [](QWidget* w) {
             auto* tabs = qobject_cast<app::TabControl*>(w);
             // An ASSERT inside the lambda leaves only the lambda, so the tab checks below are
             // skipped when there are not three pages.
             ASSERT_EQ(tabs->page_count(), 3);
             EXPECT_EQ(tabs->tab_bar()->tabText(0), QStringLiteral("在线解析"));
             EXPECT_EQ(tabs->tab_bar()->tabText(1), QStringLiteral("下载中心"));
             EXPECT_EQ(tabs->tab_bar()->tabText(2), QStringLiteral("关于作者"));
             EXPECT_EQ(tabs->tab_bar()->shape(), QTabBar::RoundedNorth);
             // Only the first page is visible at start.
             EXPECT_EQ(tabs->current_page(), 0);
             EXPECT_TRUE(tabs->page(0)->isVisible());
             EXPECT_FALSE(tabs->page(1)->isVisible());
             EXPECT_FALSE(tabs->page(2)->isVisible());
           }},
      {.name = main_window::ADDRESS_BOX,
       .kind = "QLineEdit",
       .page = 0,
       .geometry = {15, 32, 360, 24},
       .text = "http://" + community + "/sound/4752",
       .settings = [](QWidget* w) { EXPECT_FALSE(qobject_cast<QLineEdit*>(w)->isReadOnly()); }},
      {.name = main_window::RESOLVE_BUTTON,
       .kind = "QPushButton",
       .page = 0,
       .geometry = {383, 32, 75, 24},
       .text = "一键解析"},
      {.name = main_window::INFO_BOX,
       .kind = "QPlainTextEdit",
       .page = 0,
       .geometry = {10, 61, 450, 190},
       .text = "",
       .settings =
           [](QWidget* w) {
             auto* edit = qobject_cast<QPlainTextEdit*>(w);
             EXPECT_FALSE(edit->isReadOnly());
             EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
             EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
             // A page value without a break in it must not take the layout quadratic time.
             EXPECT_EQ(edit->wordWrapMode(), QTextOption::WrapAnywhere);
           }},
      {.name = main_window::LISTEN_BUTTON,
       .kind = "QPushButton",
       .page = 0,
       .geometry = {9, 256, 100, 24},
       .text = "在线试听"},
      {.name = main_window::COVER_BUTTON,
       .kind = "QPushButton",
       .page = 0,
       .geometry = {120, 256, 100, 24},
       .text = "查看封面"},
      {.name = main_window::HINT_LABEL,
       .kind = "QLabel",
       .page = 0,
       .geometry = {232, 256, 112, 24},
       .text = "Tavex / 2014-12-11"},
      {.name = main_window::FEEDBACK_BUTTON,
       .kind = "QPushButton",
       .page = 0,
       .geometry = {353, 256, 100, 24},
       .text = "反馈建议"},
      {.name = main_window::FOLDER_LABEL,
       .kind = "QLabel",
       .page = 1,
       .geometry = {19, 35, 64, 24},
       .text = "下载路径："},
      {.name = main_window::FOLDER_BOX,
       .kind = "QLineEdit",
       .page = 1,
       .geometry = {98, 36, 320, 24},
       .text = "D:\\Tavex\\",
       .settings = [](QWidget* w) { EXPECT_FALSE(qobject_cast<QLineEdit*>(w)->isReadOnly()); }},
      {.name = main_window::NAME_LABEL,
       .kind = "QLabel",
       .page = 1,
       .geometry = {20, 77, 64, 24},
       .text = "文件名称："},
      {.name = main_window::NAME_BOX,
       .kind = "QLineEdit",
       .page = 1,
       .geometry = {97, 77, 320, 24},
       .text = "",
       .settings = [](QWidget* w) { EXPECT_FALSE(qobject_cast<QLineEdit*>(w)->isReadOnly()); }},
      {.name = main_window::PROGRESS_LABEL,
       .kind = "sonivo::app::TransparentLabel",
       .page = 1,
       .geometry = {115, 116, 240, 56},
       .text = "",
       .settings = [](QWidget* w) { EXPECT_FALSE(w->autoFillBackground()); }},
      {.name = main_window::PROGRESS_BAR,
       .kind = "QProgressBar",
       .page = 1,
       .geometry = {34, 184, 402, 28},
       .text = "*",
       .settings =
           [](QWidget* w) {
             auto* bar = qobject_cast<QProgressBar*>(w);
             EXPECT_EQ(bar->minimum(), 0);
             EXPECT_EQ(bar->maximum(), 100);
             EXPECT_EQ(bar->value(), 0);
           }},
      {.name = main_window::DOWNLOAD_BUTTON,
       .kind = "QPushButton",
       .page = 1,
       .geometry = {119, 223, 224, 40},
       .text = "下载"},
      {.name = main_window::TIMER,
       .kind = "sonivo::app::Timer",
       .page = 1,
       .geometry = {424, 224, 32, 32},
       .text = "*",
       .settings =
           [](QWidget* w) {
             // The timer is a widget in the template, but it stays hidden and starts with no
             // interval.
             EXPECT_EQ(qobject_cast<app::Timer*>(w)->interval(), 0);
             EXPECT_TRUE(w->isHidden());
           }},
      {.name = main_window::CANCEL_BUTTON,
       .kind = "QPushButton",
       .page = 1,
       .geometry = {384, 253, 72, 25},
       .text = "取消下载",
       .settings = [](QWidget* w) { EXPECT_FALSE(w->isEnabled()); }},
      {.name = main_window::ABOUT_BROWSER,
       .kind = "sonivo::app::BrowserBox",
       .page = 2,
       .geometry = {10, 29, 450, 243},
       .text = "http://" + maker + "/a/jx.html",
       .settings =
           [](QWidget* w) {
             auto* browser = qobject_cast<app::BrowserBox*>(w);
             EXPECT_EQ(browser->text_size(), 2);
             EXPECT_TRUE(browser->offline());
             EXPECT_TRUE(browser->silent());
             // The about browser navigated at creation even though its page is hidden at start.
             EXPECT_TRUE(browser->started());  // navigated at creation, page 3 hidden or not
           }},
  };

  // The tab control is found once. Rows on a page then compare their parent with tabs->page(n).
  auto* tabs = find_control_as<app::TabControl>(main_window::WINDOW, main_window::TABS);
  ASSERT_NE(tabs, nullptr);
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget* w = find_control(main_window::WINDOW, row.name);
    ASSERT_NE(w, nullptr);
    // className carries the namespace, which is why the rows spell kinds such as
    // "sonivo::app::PictureBox".
    EXPECT_STREQ(w->metaObject()->className(), row.kind);
    // A row on page -1 must be a direct child of the window, not of the tab control.
    QWidget* expected_parent =
        row.page < 0 ? find_window(main_window::WINDOW) : tabs->page(row.page);
    EXPECT_EQ(w->parentWidget(), expected_parent);
    // A page covers the whole tab control, so positions on it are the tab control's.
    if (row.page >= 0) {
      EXPECT_EQ(tabs->page(row.page)->geometry(), QRect(QPoint(0, 0), tabs->size()));
    }
    EXPECT_EQ(w->geometry(), row.geometry);
    // Row text is UTF-8, so it is converted with gbk before comparison with what the window
    // services return.
    if (row.text != "*") {
      EXPECT_EQ(text_of(row.name), gbk(row.text));
    }
    if (row.settings) {
      // settings runs last, after the class check, so its qobject_cast has the right type.
      row.settings(w);
    }
  }
}

TEST(MainWindow, IsCentredWithAFixedBorderAndTheSiteInItsCaption) {
  ToolkitRecorder recorder;
  QWidget* window = start_to_main_window();
  ASSERT_NE(window, nullptr);
  // The caption is GBK text followed by the site label.
  EXPECT_EQ(text_of(""), gbk("Sonivo音乐社区App 下载/外链 解析助手 - ") + site_label());
  // The client size plus WINDOW_FRAME must make the outer 470 x 465 size that the centring check
  // below uses.
  EXPECT_EQ(window->size() + app::WINDOW_FRAME, QSize(470, 465));
  // Equal minimum and maximum sizes make the border fixed.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The window is centred in the available area: on a 1920 x 1040 area at (0, 0) it sits at (725,
  // 287), because integer division drops the half pixel.
  EXPECT_EQ(window->pos(),
            QPoint(area.x() + (area.width() - 470) / 2, area.y() + (area.height() - 465) / 2));
  EXPECT_TRUE(window->isVisible());
}

TEST(MainWindow, BannerPressAndFeedbackButtonOpenTheSameAddressEachTime) {
  ToolkitRecorder recorder;
  start_to_main_window();
  // The press lands inside the banner's 470 x 152 area, near its lower right.
  press(main_window::WINDOW, main_window::BANNER, Qt::LeftButton, QPoint(400, 140));
  click(main_window::WINDOW, main_window::FEEDBACK_BUTTON);
  click(main_window::WINDOW, main_window::FEEDBACK_BUTTON);
  const Text expected =
      Text("http://") + maker_site_host() + Text("/sonivo-app-jiexi.html?frome=sonivo_jiexi_v1.2");
  // One banner press and two clicks give three openings, each of the same address.
  ASSERT_EQ(recorder.opened_urls.size(), 3u);
  for (const Text& url : recorder.opened_urls) {
    EXPECT_EQ(url, expected);
  }
  // A right press on the banner is bound to nothing.
  press(main_window::WINDOW, main_window::BANNER, Qt::RightButton);
  // The right press adds no opening and shows no box.
  EXPECT_EQ(recorder.opened_urls.size(), 3u);
  EXPECT_TRUE(recorder.message_boxes.empty());
}

TEST(MainWindow, CancelDoesNothingOnceEnabled) {
  ToolkitRecorder recorder;
  start_to_main_window();
  // Cancel is on page 1, so that page is shown before the click.
  select_page(1);
  // The button is enabled first, because a disabled button would ignore the click and prove
  // nothing.
  window_services().set_disabled(main_window::ref::CANCEL_BUTTON, false);
  const char* controls[] = {main_window::ADDRESS_BOX,     main_window::INFO_BOX,
                            main_window::FOLDER_BOX,      main_window::NAME_BOX,
                            main_window::PROGRESS_LABEL,  main_window::CANCEL_BUTTON,
                            main_window::DOWNLOAD_BUTTON, ""};
  // The snapshot holds each listed control's text and disabled state, with "" for the caption. The
  // progress position is stored as text with a false flag, so everything fits one vector.
  auto snapshot = [&] {
    std::vector<std::pair<Text, bool>> state;
    for (const char* c : controls) {
      state.emplace_back(text_of(c), window_services().disabled({main_window::WINDOW, c}));
    }
    state.emplace_back(
        Text(std::to_string(window_services().position(main_window::ref::PROGRESS_BAR))), false);
    return state;
  };
  const auto before = snapshot();
  click(main_window::WINDOW, main_window::CANCEL_BUTTON);
  process_events();
  // A single comparison shows the click changed none of the texts, states or the bar position.
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(window_services().disabled(main_window::ref::CANCEL_BUTTON));
  EXPECT_TRUE(recorder.message_boxes.empty());
  EXPECT_TRUE(recorder.opened_urls.empty());
  // Only the main window was ever shown: the click opened nothing new.
  EXPECT_EQ(recorder.shown_windows, std::vector<std::string>{main_window::WINDOW});
}

TEST(MainWindow, AppendingKeepsTheEndOfTheInfoBoxInView) {
  ToolkitRecorder recorder;
  start_to_main_window();
  auto* info = find_control_as<QPlainTextEdit>(main_window::WINDOW, main_window::INFO_BOX);
  ASSERT_NE(info, nullptr);
  // Text is typed first, so the test shows that appends go after existing text and do not replace
  // it.
  QTest::keyClicks(info, "typed");
  EXPECT_EQ(text_of(main_window::INFO_BOX), Text("typed"));
  // The caret is moved to the start, so reaching the end must come from the appends and not from
  // where the caret already stood.
  info->moveCursor(QTextCursor::Start);
  for (int i = 0; i < 60; ++i) {
    window_services().append_text(main_window::ref::INFO_BOX,
                                  gbk("第") + Text(std::to_string(i)) + gbk("行\r\n"));
  }
  QScrollBar* bar = info->verticalScrollBar();
  EXPECT_GT(bar->value(), 0);  // scrolled although it shows no scroll bar
  // characterCount counts a final paragraph separator, so the last caret position is the count
  // minus one.
  EXPECT_EQ(info->textCursor().position(), info->document()->characterCount() - 1);
  // The last line written and the caret after it are both inside the visible area.
  EXPECT_TRUE(info->viewport()->rect().contains(info->cursorRect()));
  QTextCursor last_line = info->textCursor();
  // After the trailing "\r\n" the caret sits on an empty line, so the previous block is the last
  // written line.
  last_line.movePosition(QTextCursor::PreviousBlock);
  EXPECT_TRUE(info->viewport()->rect().contains(info->cursorRect(last_line)));
  const Text all = text_of(main_window::INFO_BOX);
  // The first append joins the typed text directly, with no separator added.
  EXPECT_TRUE(all.str().starts_with("typed" + gbk("第0行\r\n").str()));
  EXPECT_TRUE(all.str().ends_with(gbk("第59行\r\n").str()));
}

TEST(MainWindow, ClosingTheWindowInsideAHandlerThatPumpsEventsIsHarmless) {
  ToolkitRecorder recorder;
  start_to_main_window();
  QPointer<QWidget> window = find_window(main_window::WINDOW);
  bool ran = false;
  Text read_after_close = Text("not read");
  // The handler closes the window through a zero-delay timer that fires inside its own pump_events
  // loop. The steps after that must not crash.
  window_services().bind(main_window::ref::RESOLVE_BUTTON, Event::Clicked, [&](const EventArgs&) {
    window_services().append_text(main_window::ref::INFO_BOX, Text("before"));
    QTimer::singleShot(0, [] { close_window(main_window::WINDOW); });
    for (int i = 0; i < 5; ++i) {
      window_services().pump_events();
    }
    // Once the window is closed, a read gives empty text and the writes that follow do nothing
    // harmful.
    read_after_close = window_services().text(main_window::ref::INFO_BOX);
    window_services().set_text(main_window::ref::NAME_BOX, Text("x.mp3"));
    window_services().append_text(main_window::ref::INFO_BOX, Text("after"));
    window_services().set_position(main_window::ref::PROGRESS_BAR, 50);
    window_services().set_disabled(main_window::ref::CANCEL_BUTTON, false);
    EXPECT_FALSE(window_services().disabled(main_window::ref::CANCEL_BUTTON));
    EXPECT_TRUE(window_services().picture(main_window::ref::BANNER).empty());
    EXPECT_FALSE(window_services().run_file_dialog({main_window::WINDOW, "通用对话框1"}));
    // The QPointer shows the widget is not deleted while the handler is still running.
    EXPECT_FALSE(window.isNull());  // still alive while the handler runs
    ran = true;
  });
  click(main_window::WINDOW, main_window::RESOLVE_BUTTON);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(read_after_close.empty());
  // Right after the click, the window can no longer be found by name, although it still exists.
  EXPECT_EQ(find_window(main_window::WINDOW), nullptr);
  // Deferred deletions are flushed. Only then does the QPointer become null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  process_events();
  EXPECT_TRUE(window.isNull());
}

TEST(MainWindow, TheAboutPageIsRequestedAtStartOnAHiddenPage) {
  // A local HTTP server answers the about page, so the test can count requests for it.
  testing::PlainServer server;
  server.answer("/a/jx.html", {"<html><body>about</body></html>", "text/html"});
  const std::string host = server.host();
  const auto about_requests = [&] { return server.count("GET", "/a/jx.html"); };
  // The maker host is pointed at the local server before the window starts, so the about browser
  // navigates there.
  const testing::ScopedEnvironment maker_site("SONIVO_MAKER_SITE_HOST", host);

  ToolkitRecorder recorder;
  start_to_main_window();
  EXPECT_EQ(text_of(main_window::ABOUT_BROWSER), Text("http://" + host + "/a/jx.html"));
  // Bounded wait for the browser process to ask; no assertion on how long it took.
  for (int i = 0; i < 300 && about_requests() == 0; ++i) {
    QTest::qWait(100);
  }
  EXPECT_GE(about_requests(), 1);

  // The windows are closed while the server is still in scope.
  close_all_windows();
}

}  // namespace
}  // namespace sonivo
