// The window services over Qt: message boxes, modal windows, the file dialog, picture
// boxes, progress bars and the event pump, against the real widgets.

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/controls/BrowserBox.h"
#include "app/controls/FileDialogBox.h"
#include "app/controls/PictureBox.h"
#include "app/controls/SonivoWindow.h"
#include "app/startup/Startup.h"
#include "app/toolkit/FileDialogOptions.h"
#include "app/toolkit/FramePacer.h"
#include "app/toolkit/QtWindowServices.h"
#include "app/toolkit/TemplateLoader.h"
#include "app/toolkit/ToolkitSeams.h"
#include "core/ControlNames.h"
#include "core/Hosts.h"
#include "core/WindowServices.h"
#include "platform/clock/Clock.h"
#include "preview/ListenWindow.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using namespace testing::gui;
using testing::ScopedSeam;

// Encodes a solid-colour image as PNG in memory and copies the encoded bytes out; the size is cast
// because QByteArray sizes are signed.
Bytes png_of(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

// With no title given, message_box uses 信息：, and the recorder answers BUTTON_OK unless
// next_message_box_answers supplies the next answer. The flags reach the recorder unchanged.
TEST(MessageBox, DefaultTitleAndFlagsPassThrough) {
  ToolkitRecorder recorder;
  toolkit();
  start_toolkit();
  EXPECT_EQ(window_services().message_box(gbk("下载完毕"), 0, std::nullopt), BUTTON_OK);
  recorder.next_message_box_answers = {BUTTON_NO};
  EXPECT_EQ(window_services().message_box(gbk("问"), MB_YESNO | MB_ICONQUESTION, gbk("友情提醒：")),
            BUTTON_NO);
  ASSERT_EQ(recorder.message_boxes.size(), 2u);
  EXPECT_EQ(recorder.message_boxes[0].title, gbk("信息："));
  EXPECT_EQ(recorder.message_boxes[0].flags, 0);
  EXPECT_EQ(recorder.message_boxes[1].title, gbk("友情提醒："));
  EXPECT_EQ(recorder.message_boxes[1].flags, MB_YESNO | MB_ICONQUESTION);
}

// Each case shows the real modal QMessageBox. A zero-delay timer checks the buttons, icon, title
// and text its flags produced, then clicks one button, whose BUTTON_ code must come back.
TEST(MessageBox, TheRealBoxHasTheButtonsAndIconOfItsFlagsAndReturnsTheButton) {
  toolkit();
  struct Case {
    int flags;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    int result;
  };
  using B = QMessageBox;
  // Three cases share MB_ABORTRETRYIGNORE so that each of its buttons is pressed once; flags
  // without an icon flag must give NoIcon.
  const Case cases[] = {
      {.flags = MB_OK, .buttons = B::Ok, .icon = B::NoIcon, .press = B::Ok, .result = BUTTON_OK},
      {.flags = MB_OKCANCEL | MB_ICONINFORMATION,
       .buttons = B::Ok | B::Cancel,
       .icon = B::Information,
       .press = B::Cancel,
       .result = BUTTON_CANCEL},
      {.flags = MB_ABORTRETRYIGNORE | MB_ICONWARNING,
       .buttons = B::Abort | B::Retry | B::Ignore,
       .icon = B::Warning,
       .press = B::Abort,
       .result = BUTTON_ABORT},
      {.flags = MB_ABORTRETRYIGNORE,
       .buttons = B::Abort | B::Retry | B::Ignore,
       .icon = B::NoIcon,
       .press = B::Retry,
       .result = BUTTON_RETRY},
      {.flags = MB_ABORTRETRYIGNORE,
       .buttons = B::Abort | B::Retry | B::Ignore,
       .icon = B::NoIcon,
       .press = B::Ignore,
       .result = BUTTON_IGNORE},
      {.flags = MB_YESNOCANCEL | MB_ICONQUESTION,
       .buttons = B::Yes | B::No | B::Cancel,
       .icon = B::Question,
       .press = B::Yes,
       .result = BUTTON_YES},
      {.flags = MB_YESNO | MB_ICONERROR,
       .buttons = B::Yes | B::No,
       .icon = B::Critical,
       .press = B::No,
       .result = BUTTON_NO},
      {.flags = MB_RETRYCANCEL,
       .buttons = B::Retry | B::Cancel,
       .icon = B::NoIcon,
       .press = B::Retry,
       .result = BUTTON_RETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    bool seen = false;
    // The timer is queued before show_message_box blocks, so it fires inside the box's modal loop,
    // where activeModalWidget is the box.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A failed ASSERT only returns from the lambda; `seen` staying false is what fails the case
      // if no box was modal.
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->standardButtons(), c.buttons);
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("标题"));
      EXPECT_EQ(box->text(), QStringLiteral("正文"));
      box->button(c.press)->click();
    });
    EXPECT_EQ(app::show_message_box({gbk("正文"), c.flags, gbk("标题"), 0}), c.result);
    EXPECT_TRUE(seen);
  }
}

// Loading a modal window disables the other windows while it is open and afterwards re-enables
// only the ones it disabled, so a window that was already disabled stays disabled.
TEST(LoadWindow, ModalDisablesTheOtherWindowsUntilClosedThenRestoresThem) {
  ToolkitRecorder recorder;
  QWidget* main = start_to_main_window();
  QWidget already_disabled;
  already_disabled.setEnabled(false);
  already_disabled.show();
  bool main_was_disabled = false;
  QRect listen_geometry;
  // The checks run from the shown callback, while the modal window is still open, because
  // load_window returns only after it closes.
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    main_was_disabled = !main->isEnabled();
    QWidget* listen = find_window(listen_window::WINDOW);
    listen_geometry = QRect(listen->pos(), listen->size());
    QTest::keyClick(listen, Qt::Key_Escape);  // Esc closes it
  };
  EXPECT_TRUE(window_services().load_window(listen_window::WINDOW, true));
  EXPECT_TRUE(main_was_disabled);
  EXPECT_TRUE(main->isEnabled());
  EXPECT_FALSE(already_disabled.isEnabled());
  EXPECT_EQ(find_window(listen_window::WINDOW), nullptr);
  // The position comes from 386 by 71 while the size is 380 by 43. For example, on a 1920 by 1080
  // area at the origin, x = (1920 - 386) / 2 = 767 and y = (1080 - 71) / 2 = 504.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(listen_geometry, QRect(area.x() + (area.width() - 386) / 2,
                                   area.y() + (area.height() - 71) / 2, 380, 43));
}

// Its created handler has run by the time it shows: the caption and the player address
// are the ones it wrote (nothing resolved here).
TEST(LoadWindow, TheListenWindowIsAsItsTemplateGivesIt) {
  // The main window is shown first, and shown_windows records both windows in the order they were
  // shown.
  ToolkitRecorder recorder;
  start_to_main_window();
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    QWidget* listen = find_window(listen_window::WINDOW);
    // With nothing resolved the sound name is empty, so the caption is the prefix, nothing, and
    // then the site label.
    EXPECT_EQ(window_services().text(listen_window::ref::WINDOW),
              gbk("正在试听： - ") + site_label());
    EXPECT_FALSE(listen->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(listen->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* browser =
        find_control_as<app::BrowserBox>(listen_window::WINDOW, listen_window::PLAYER_BROWSER);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->geometry(), QRect(10, 8, 360, 27));
    // The address must equal player_address of an empty Text, which is what the created handler
    // wrote with no sound resolved.
    EXPECT_EQ(browser->address(), QString::fromStdString(player_address(Text()).str()));
    EXPECT_EQ(browser->text_size(), 2);
    EXPECT_TRUE(browser->offline());
    EXPECT_TRUE(browser->silent());
    close_window(listen_window::WINDOW);
  };
  EXPECT_TRUE(window_services().load_window(listen_window::WINDOW, true));
  EXPECT_EQ(recorder.shown_windows,
            (std::vector<std::string>{main_window::WINDOW, listen_window::WINDOW}));
}

// load_window on an open window returns true and keeps the same widget, so no second show is
// recorded; an unknown window name returns false.
TEST(LoadWindow, AnOpenWindowIsActivatedNotMadeAgain) {
  ToolkitRecorder recorder;
  QWidget* main = start_to_main_window();
  EXPECT_TRUE(window_services().load_window(main_window::WINDOW, false));
  EXPECT_EQ(find_window(main_window::WINDOW), main);
  EXPECT_EQ(recorder.shown_windows.size(), 1u);
  EXPECT_FALSE(window_services().load_window("NoSuchWindow", false));
}

// The two queued file-dialog answers accept a path and then cancel; both runs happen inside the
// cover window's shown callback.
TEST(CoverWindow, PictureFillsTheBoxAndTheDialogCarriesItsSettings) {
  ToolkitRecorder recorder;
  start_to_main_window();
  // The filter includes its quotation marks, and the size check pins its GBK byte count at 112.
  const Text filter =
      gbk("“JPEG图片文件（*.jpg）|*.jpg|PNG图片文件（*.png）|*.png|GIF动态图片（*.gif）|*.gif|"
          "BMP图片文件（*.bmp）|*.bmp”");
  ASSERT_EQ(filter.size(), 112u);
  // A 10 by 40 picture has a 1:4 ratio; in the 500 by 500 box only stretching fills both points
  // checked below.
  const Bytes tall = png_of(10, 40, Qt::red);
  recorder.next_file_dialog_answers = {{true, Text("/tmp/cover one.png")}, {false, Text()}};
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != cover_window::WINDOW) {
      return;
    }
    EXPECT_EQ(window_services().text(cover_window::ref::WINDOW),
              gbk("图片展示 - ") + site_label() + gbk(" [ 小贴士：右击图片即可保存到本地喔！]"));
    EXPECT_EQ(find_window(cover_window::WINDOW)->size(), QSize(494, 472));
    auto* picture = find_control_as<app::PictureBox>(cover_window::WINDOW, cover_window::PICTURE);
    ASSERT_NE(picture, nullptr);
    // The box starts at (-3, -14), above and to the left of the window's origin, and is larger
    // than the 494 by 472 window.
    EXPECT_EQ(picture->geometry(), QRect(-3, -14, 500, 500));
    EXPECT_TRUE(picture->picture().isEmpty());
    auto* dialog =
        find_control_as<app::FileDialogBox>(cover_window::WINDOW, cover_window::SAVE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), picture);
    EXPECT_TRUE(dialog->isHidden());

    // picture must return exactly the bytes written, not a re-encoding of the image.
    window_services().set_picture(cover_window::ref::PICTURE, tall);
    EXPECT_EQ(window_services().picture(cover_window::ref::PICTURE), tall);
    const QImage shown = picture->grab().toImage();
    EXPECT_EQ(shown.pixelColor(495, 495), QColor(Qt::red));  // stretched, not kept 1:4
    EXPECT_EQ(shown.pixelColor(495, 5), QColor(Qt::red));

    // The accepted answer makes run_file_dialog true and stores its path as the dialog's text. The
    // cancelled run returns false and leaves the previous path in place.
    EXPECT_TRUE(window_services().run_file_dialog(cover_window::ref::SAVE_DIALOG));
    EXPECT_EQ(window_services().text(cover_window::ref::SAVE_DIALOG), Text("/tmp/cover one.png"));
    EXPECT_FALSE(window_services().run_file_dialog(cover_window::ref::SAVE_DIALOG));
    EXPECT_EQ(window_services().text(cover_window::ref::SAVE_DIALOG), Text("/tmp/cover one.png"));
    close_window(cover_window::WINDOW);
  };
  EXPECT_TRUE(window_services().load_window(cover_window::WINDOW, true));

  // One settings record is made for each run of the dialog.
  ASSERT_EQ(recorder.file_dialogs.size(), 2u);
  const app::FileDialogSettings& first = recorder.file_dialogs[0];
  EXPECT_TRUE(first.save);
  EXPECT_TRUE(first.title.empty());
  // The dialog receives the filter with || appended.
  EXPECT_EQ(first.filter, filter + Text("||"));
  EXPECT_EQ(first.initial_filter, 1);
  EXPECT_TRUE(first.folder.empty());
  EXPECT_EQ(first.default_extension, Text(".jpg"));
  EXPECT_TRUE(first.file_name.empty());
  EXPECT_EQ(first.options, app::OFN_HIDEREADONLY | app::OFN_CREATEPROMPT | app::OFN_FILEMUSTEXIST |
                               app::OFN_OVERWRITEPROMPT | app::OFN_PATHMUSTEXIST);
  EXPECT_EQ(recorder.file_dialogs[1].file_name, Text("/tmp/cover one.png"));  // proposed again
}

// set_picture keeps the written bytes even when they are not an image, and picture returns them
// unchanged. An animated GIF plays, a PNG gives a pixmap, and HTML or empty bytes show nothing.
TEST(PictureBox, HandsBackTheBytesWrittenAndPlaysAnimations) {
  ToolkitRecorder recorder;
  start_to_main_window();
  auto* box = find_control_as<app::PictureBox>(main_window::WINDOW, main_window::BANNER);
  ASSERT_NE(box, nullptr);
  // SONIVO_TEST_DATA is a string literal, so the path is joined at compile time.
  QFile gif(SONIVO_TEST_DATA "/app/two-frames.gif");
  ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
  const QByteArray gif_data = gif.readAll();
  struct Case {
    const char* name;
    Bytes bytes;
    bool animated;
    bool shows_picture;
  };
  const Case cases[] = {
      {.name = "animated gif",
       .bytes = Bytes(gif_data.constData(), static_cast<std::size_t>(gif_data.size())),
       .animated = true,
       .shows_picture = true},
      {.name = "png", .bytes = png_of(20, 10, Qt::blue), .animated = false, .shows_picture = true},
      {.name = "an error page",
       .bytes = Bytes(std::string("<html>404</html>")),
       .animated = false,
       .shows_picture = false},
      {.name = "nothing", .bytes = Bytes(), .animated = false, .shows_picture = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_services().set_picture(main_window::ref::BANNER, c.bytes);
    EXPECT_EQ(window_services().picture(main_window::ref::BANNER), c.bytes);
    EXPECT_EQ(box->animated(), c.animated);
    // A picture counts as shown if it is animating or has a non-null pixmap.
    EXPECT_EQ(box->animated() || !box->pixmap().isNull(), c.shows_picture);
  }
}

// A position is clamped into the short range first and then into the bar's range, which reads back
// 0 to 100 here: -5 reads 0, and both 32767 and 70000 read 100.
TEST(ProgressBar, PositionIsClampedIntoTheShortRangeThenIntoTheBar) {
  ToolkitRecorder recorder;
  start_to_main_window();
  const std::pair<int, int> cases[] = {{50, 50}, {-5, 0}, {100, 100}, {32767, 100}, {70000, 100}};
  for (const auto& [written, read] : cases) {
    window_services().set_position(main_window::ref::PROGRESS_BAR, written);
    EXPECT_EQ(window_services().position(main_window::ref::PROGRESS_BAR), read) << written;
  }
}

// On page 1 the progress label keeps its CRLF line breaks when written and read back.
TEST(Labels, TransparentLabelKeepsItsLineBreaks) {
  ToolkitRecorder recorder;
  start_to_main_window();
  select_page(1);
  const Text caption = gbk("已下载：10 KB\r\n进度：5%");
  window_services().set_text(main_window::ref::PROGRESS_LABEL, caption);
  EXPECT_EQ(window_services().text(main_window::ref::PROGRESS_LABEL), caption);
}

// Makes each flush of the window it watches take `cost` ticks of the test's clock.
class TicksPerFlush : public QObject {
 public:
  // Holds a reference to the test's tick value and adds `cost` on each UpdateRequest, so the pacer
  // measures a flush of the watched window as taking `cost` ticks.
  TicksPerFlush(uint32_t& now, uint32_t cost) : now_(now), cost_(cost) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) {
      now_ += cost_;
    }
    // The base class returns false, so the event still reaches the window.
    return QObject::eventFilter(watched, event);
  }

 private:
  uint32_t& now_;
  uint32_t cost_;
};

// The pacing of the progress bar and the transparent label, step by step on the test's
// own tick count: what the screen shows (the window's backing store) against what the
// controls hold (a fresh rendering).
TEST(FramePacer, WrittenControlsReachTheScreenOnceAFrameAndAllBeforeABox) {
  ToolkitRecorder recorder;
  start_to_main_window();
  select_page(1);
  QWidget* bar = find_control(main_window::WINDOW, main_window::PROGRESS_BAR);
  ASSERT_NE(bar, nullptr);
  QWidget* window = bar->window();
  // The pacer belongs to the window services, and flushes() is a running count, so the test
  // compares it against the value read before its first write.
  app::FramePacer& pacer = app::qt_window_services().frame_pacer();
  const uint32_t frame = app::frame_interval_ms(window);
  uint32_t now = 0xFFFFFFF0u;  // the tick count wraps in the middle of the steps
  // For the rest of the test the pacer reads `now` as its tick count, so every step below is
  // decided by the test alone.
  const ScopedSeam clock_seam(clock::set_tick_source, [&] { return now; });
  // `shown` grabs what the screen holds and `held` renders the control afresh; equal images mean
  // the latest write has reached the screen.
  const auto shown = [&] {
    const QPoint at = bar->mapTo(window, QPoint(0, 0));
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), bar->width(),
                                        bar->height());
  };
  const auto held = [&] {
    return window->grab(QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()));
  };
  const auto up_to_date = [&] { return shown().toImage() == held().toImage(); };
  const long flushes = pacer.flushes();

  // A write is held back, even the first after a long time: the wait that follows it is
  // where it reaches the screen.
  window_services().set_position(main_window::ref::PROGRESS_BAR, 10);
  EXPECT_EQ(window_services().position(main_window::ref::PROGRESS_BAR), 10);
  EXPECT_TRUE(pacer.pending());
  EXPECT_FALSE(up_to_date());
  // A return of -1 means the wait flushed and needs no wake-up; a positive value is the number of
  // ticks until the next flush falls due.
  EXPECT_EQ(pacer.while_waiting(), -1);
  EXPECT_FALSE(pacer.pending());
  EXPECT_TRUE(up_to_date());
  EXPECT_EQ(pacer.flushes(), flushes + 1);

  // Within a frame of that flush: held back, and the wait asks to be woken when it is due.
  now += 1;
  window_services().set_position(main_window::ref::PROGRESS_BAR, 20);
  // Worked with a frame of 16: one tick after the flush, 15 ticks remain; after 14 more, 1
  // remains.
  EXPECT_EQ(pacer.while_waiting(), static_cast<int>(frame) - 1);
  now += frame - 2;
  window_services().set_text(main_window::ref::PROGRESS_LABEL, gbk("下载进度：20%"));
  EXPECT_EQ(pacer.while_waiting(), 1);
  EXPECT_FALSE(up_to_date());
  now += 1;  // a frame after the flush
  // A frame after the last flush, the wait puts both pending writes, bar and label, on the screen
  // in one flush.
  EXPECT_EQ(pacer.while_waiting(), -1);
  EXPECT_TRUE(up_to_date());
  EXPECT_EQ(pacer.flushes(), flushes + 2);

  // No wait comes (answers already in): a write flushes once values have been pending a
  // frame and the last flush is a frame old.
  window_services().set_position(main_window::ref::PROGRESS_BAR, 30);
  // After frame - 1 ticks the write of 30 is not yet a frame old, so 31 is held; one tick later,
  // the write of 32 finds both conditions met and flushes inline.
  now += frame - 1;
  window_services().set_position(main_window::ref::PROGRESS_BAR, 31);
  EXPECT_FALSE(up_to_date());
  now += 1;
  window_services().set_position(main_window::ref::PROGRESS_BAR, 32);
  EXPECT_TRUE(up_to_date());
  EXPECT_FALSE(pacer.pending());
  EXPECT_EQ(pacer.flushes(), flushes + 3);

  // A write that changes nothing leaves nothing pending.
  now += 5 * frame;
  // Rewriting the values already held compares equal, so nothing becomes pending and the wait has
  // nothing to flush.
  window_services().set_position(main_window::ref::PROGRESS_BAR, 32);
  window_services().set_text(main_window::ref::PROGRESS_LABEL, gbk("下载进度：20%"));
  EXPECT_FALSE(pacer.pending());
  EXPECT_EQ(pacer.while_waiting(), -1);

  // A box opens on the last values, however soon after the last flush.
  window_services().set_position(main_window::ref::PROGRESS_BAR, 33);
  // Both writes stay pending, and opening the box flushes them first, so the recorder sees the
  // screen up to date and the count rises by one.
  window_services().set_position(main_window::ref::PROGRESS_BAR, 34);
  bool up_to_date_at_box = false;
  recorder.on_message_box = [&](const app::MessageBoxRequest&) {
    up_to_date_at_box = up_to_date();
  };
  window_services().message_box(gbk("下载完毕"), MB_OK, std::nullopt);
  EXPECT_TRUE(up_to_date_at_box);
  EXPECT_EQ(pacer.flushes(), flushes + 4);
  EXPECT_EQ(window_services().position(main_window::ref::PROGRESS_BAR), 34);

  // A dear flush spaces the next ones out: after one that took 10 ticks, none for 190.
  TicksPerFlush dear(now, 10);
  // The filter makes this flush cost 10 ticks, so spacing_ms becomes max(frame, 10 *
  // FLUSH_SPACING).
  window->installEventFilter(&dear);
  now += 5 * frame;
  window_services().set_position(main_window::ref::PROGRESS_BAR, 40);
  EXPECT_EQ(pacer.while_waiting(), -1);
  // The filter is removed before the next flush, so that flush costs nothing and the spacing falls
  // back to one frame.
  window->removeEventFilter(&dear);
  EXPECT_EQ(pacer.spacing_ms(), std::max(frame, 10 * app::FramePacer::FLUSH_SPACING));
  window_services().set_position(main_window::ref::PROGRESS_BAR, 41);
  // One tick short of the spacing, the wait asks for one more tick; at the spacing it flushes.
  now += pacer.spacing_ms() - 1;
  EXPECT_EQ(pacer.while_waiting(), 1);
  EXPECT_FALSE(up_to_date());
  now += 1;
  EXPECT_EQ(pacer.while_waiting(), -1);
  EXPECT_TRUE(up_to_date());
  EXPECT_EQ(pacer.spacing_ms(), frame);  // that flush took no time
}

// A sound's name from a page goes into the listening window's caption whatever its
// length; the title bar gets a bounded part of it, a read gets all of it back.
TEST(Captions, AHugeCaptionReadsBackWholeWhileTheTitleBarGetsItsStart) {
  // The caption is stored whole, 3000000 bytes after the name, while the title bar gets only its
  // first CAPTION_SHOWN characters; a short caption then replaces it entirely.
  ToolkitRecorder recorder;
  QWidget* main = start_to_main_window();
  const std::string huge = gbk("名").str() + std::string(3000000, 'a');
  window_services().set_text(main_window::ref::WINDOW, Text(huge));
  EXPECT_EQ(window_services().text(main_window::ref::WINDOW), Text(huge));
  EXPECT_EQ(main->windowTitle().size(), app::SonivoWindow::CAPTION_SHOWN);
  EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("名aaa")));
  window_services().set_text(main_window::ref::WINDOW, gbk("短"));
  EXPECT_EQ(main->windowTitle(), QStringLiteral("短"));
  EXPECT_EQ(window_services().text(main_window::ref::WINDOW), gbk("短"));
}

// run_event_loop returns 0 once the last window closes and records the quit request. After that,
// pump_events leaves queued events alone, so the zero timer fires only in the process_events that
// follows close_all_windows.
TEST(PumpEvents, StopsAtTheQuitRequestAndLeavesItQueued) {
  ToolkitRecorder recorder;
  start_to_main_window();
  QTimer::singleShot(0, [] { close_window(main_window::WINDOW); });
  EXPECT_EQ(app::qt_window_services().run_event_loop(), 0);
  EXPECT_TRUE(app::qt_window_services().quit_requested());
  bool dispatched = false;
  QTimer::singleShot(0, [&] { dispatched = true; });
  window_services().pump_events();
  EXPECT_FALSE(dispatched);
  close_all_windows();
  process_events();
  EXPECT_TRUE(dispatched);
}

// Each listed window carries this process's id, and the main window, whose handle is its QWidget
// pointer, must be listed as visible.
TEST(TopLevelWindows, ListsTheProgramsWindowsWithItsProcess) {
  ToolkitRecorder recorder;
  QWidget* main = start_to_main_window();
  bool found = false;
  for (const TopLevelWindow& w : window_services().top_level_windows()) {
    EXPECT_EQ(w.process_id, static_cast<uint32_t>(getpid()));
    if (w.window == reinterpret_cast<WindowHandle>(main)) {
      found = w.visible;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace sonivo
