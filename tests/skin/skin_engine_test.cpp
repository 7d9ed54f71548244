// The skin library as the program uses it: loaded from its file into a running Qt
// application, called through its three exports, unloaded again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/library/Library.h"
#include "skin/SkinFile.h"
#include "skin/SkinLook.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/TempFolder.h"

namespace sonivo::skin {
namespace {

namespace fs = std::filesystem;
using sonivo::testing::ScopedEnvironment;
using sonivo::testing::TempFolder;

using AttachEx = int (*)(const char*, const char*);
using AdjustHsv = int (*)(int, int, int);
using AdjustAero = int (*)(int, int, int, int, int, int, int, int, int);

// Holds the loaded library's handle and the three exports found in it by name. The pointer types
// above give the C signatures they are called through. The tests treat a return of 1 as done and 0
// as refused.
struct Exports {
  library::LibraryHandle library = nullptr;
  AttachEx attach = nullptr;
  AdjustHsv hsv = nullptr;
  AdjustAero aero = nullptr;
};

// Loads the file the build names in SONIVO_SKIN_LIBRARY and looks up each export by name. Nothing
// here checks for failure; the fixture's SetUp asserts that every field is non-null.
Exports load_skin_library() {
  Exports exports;
  exports.library = library::load_library_file(SONIVO_SKIN_LIBRARY);
  exports.attach =
      reinterpret_cast<AttachEx>(library::find_function(exports.library, "SkinH_AttachEx"));
  exports.hsv =
      reinterpret_cast<AdjustHsv>(library::find_function(exports.library, "SkinH_AdjustHSV"));
  exports.aero =
      reinterpret_cast<AdjustAero>(library::find_function(exports.library, "SkinH_AdjustAero"));
  return exports;
}

// Scans /proc/self/maps, the Linux list of this process's mappings, for a line naming the
// library's file. This shows whether the loader still has it mapped after free_library.
bool skin_library_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("jedata.dll") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Creates one QApplication on the first call and keeps it for the life of the process, so every
// test in the process shares it. argc and argv are static because QApplication holds on to them
// and they must outlive it.
QApplication* application() {
  static int argc = 1;
  static char name[] = "skin_engine_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// Turns a skin colour into an opaque QColor, so it can be compared with palette entries and
// grabbed pixels.
QColor colour_of(Rgb rgb) {
  return QColor(rgb.r, rgb.g, rgb.b);
}

// A dialog with one button, shown and painted, as a window made after the call.
struct Shown {
  // show() followed by processEvents() lets the dialog be laid out and styled before any grab.
  // Without it, the sampled pixels would not yet carry the skin.
  Shown() {
    dialog = std::make_unique<QDialog>();
    dialog->resize(240, 120);
    auto* layout = new QVBoxLayout(dialog.get());
    button = new QPushButton("Button", dialog.get());
    button->setMinimumSize(160, 40);
    layout->addWidget(button);
    dialog->show();
    QApplication::processEvents();
  }
  // Samples a pixel two in from the dialog's corner, clear of the button, and one inside the
  // button's face five pixels from its left edge at half its height.
  QColor background() const { return dialog->grab().toImage().pixelColor(2, 2); }
  QColor button_face() const {
    return button->grab().toImage().pixelColor(5, button->height() / 2);
  }
  std::unique_ptr<QDialog> dialog;
  QPushButton* button = nullptr;
};

// Each EXPECT_EXIT block runs in a child process, and exit code 7 means the expected refusal
// happened. The threadsafe style re-runs the test binary for each child, so the first child has no
// QApplication when it calls attach, and attach must return 0. The second child has an application
// but no skin, so hsv and aero must return 0 and leave the style sheet empty. _exit ends the child
// without running static destructors.
TEST(SkinEngineAlone, DoesNothingWithoutAnApplicationOrASkin) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder drive_c;
  // The skin is copied to Windows/win8.she under this folder, and the tests then ask for
  // C:\Windows\win8.she, so the library looks up that path under the folder named by
  // SONIVO_DRIVE_C.
  const ScopedEnvironment drive_c_root("SONIVO_DRIVE_C", drive_c.str());
  fs::create_directories(drive_c.path() / "Windows");
  fs::copy_file(SONIVO_SKIN_FILE, drive_c.path() / "Windows/win8.she");
  EXPECT_EXIT(
      {
        const Exports skin = load_skin_library();
        ::_exit(skin.attach("C:\\Windows\\win8.she", "") == 0 ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        QApplication* app = application();
        const Exports skin = load_skin_library();
        const bool refused = skin.hsv(-80, 0, 0) == 0 &&
                             skin.aero(210, 0, 0, 3, 0, 0, 0, 0, 0) == 0 &&
                             app->styleSheet().isEmpty();
        ::_exit(refused ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
}

class SkinEngineTest : public ::testing::Test {
 protected:
  // shipped is the skin file parsed directly, so it gives the colours, radius and shadow alpha the
  // library is expected to apply.
  void SetUp() override {
    application();
    fs::create_directories(drive_c.path() / "Windows");
    fs::copy_file(SONIVO_SKIN_FILE, drive_c.path() / "Windows/win8.she");
    std::ifstream in(SONIVO_SKIN_FILE, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    shipped = *parse_skin(bytes);
    skin = load_skin_library();
    ASSERT_NE(skin.library, nullptr);
    ASSERT_NE(skin.attach, nullptr);
    ASSERT_NE(skin.hsv, nullptr);
    ASSERT_NE(skin.aero, nullptr);
  }
  void TearDown() override { library::free_library(skin.library); }

  // drive_c must be declared before drive_c_root, because members are built in declaration order
  // and drive_c_root's initialiser reads drive_c.str().
  TempFolder drive_c;
  ScopedEnvironment drive_c_root{"SONIVO_DRIVE_C", drive_c.str()};
  Skin shipped;
  Exports skin;
};

TEST_F(SkinEngineTest, AttachPutsTheSkinOnWindowsMadeLater) {
  ASSERT_EQ(skin.attach("C:\\Windows\\win8.she", ""), 1);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), colour_of(shipped.accent));
  EXPECT_TRUE(qApp->styleSheet().contains(colour_of(shipped.button).name()));

  const Shown later;
  EXPECT_EQ(later.background(), colour_of(shipped.window));
  EXPECT_EQ(later.button_face(), colour_of(shipped.button));
}

// A missing file, a file that does not parse as a skin, and a null path each return 0, and the
// style sheet set by the earlier successful attach stays as it was.
TEST_F(SkinEngineTest, UnreadableSkinLeavesTheLookAsItWas) {
  ASSERT_EQ(skin.attach("C:\\Windows\\win8.she", ""), 1);
  const QString before = qApp->styleSheet();
  EXPECT_EQ(skin.attach("C:\\Windows\\missing.she", ""), 0);
  std::ofstream(drive_c.path() / "Windows/plain.she") << "accent=#000000\n";
  EXPECT_EQ(skin.attach("C:\\Windows\\plain.she", ""), 0);
  EXPECT_EQ(skin.attach(nullptr, ""), 0);
  EXPECT_EQ(qApp->styleSheet(), before);
}

// Each hsv call measures its shift from the skin as loaded, not from the last result. Applying -80
// twice leaves the accent hue at its first result, about 80 below the skin's hue. A value shift of
// -100 takes the accent's value to 0. Applying 0,0,0 restores the accent exactly.
TEST_F(SkinEngineTest, HsvShiftCountsFromTheSkinAsLoaded) {
  ASSERT_EQ(skin.attach("C:\\Windows\\win8.she", ""), 1);
  const QColor accent = colour_of(shipped.accent);
  ASSERT_EQ(skin.hsv(-80, 0, 0), 1);
  const QColor tinted_accent = QApplication::palette().color(QPalette::Highlight);
  EXPECT_NEAR(tinted_accent.hsvHue(), accent.hsvHue() - 80, 1);
  EXPECT_EQ(Shown().background(), colour_of(shifted(shipped.window, {-80, 0, 0})));

  ASSERT_EQ(skin.hsv(-80, 0, 0), 1);  // the same again: no further turn
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), tinted_accent);
  ASSERT_EQ(skin.hsv(0, 0, -100), 1);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).value(), 0);
  ASSERT_EQ(skin.hsv(0, 0, 0), 1);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), accent);

  // A new attach starts without a shift.
  ASSERT_EQ(skin.hsv(-80, 0, 0), 1);
  ASSERT_EQ(skin.attach("C:\\Windows\\win8.she", ""), 1);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), accent);
}

// The window made before aero and the one made after both get an opacity of 210/255, about 0.824,
// and a drop shadow with blur 3, offset 0,0 and the skin's shadow alpha. The button that already
// has its own graphics effect keeps it.
TEST_F(SkinEngineTest, AeroDressesOpenAndLaterWindows) {
  ASSERT_EQ(skin.attach("C:\\Windows\\win8.she", ""), 1);
  const Shown before;
  auto* own_effect = new QGraphicsOpacityEffect;
  QPushButton with_effect("own effect");
  with_effect.setGraphicsEffect(own_effect);
  with_effect.show();

  ASSERT_EQ(skin.aero(210, 0, 0, 3, 0, 0, 0, 0, 0), 1);
  const Shown after;
  for (const Shown* shown : {&before, &after}) {
    EXPECT_NEAR(shown->dialog->windowOpacity(), 210 / 255.0, 0.005);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(shown->button->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 3);
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, shipped.shadow_alpha));
  }
  EXPECT_EQ(with_effect.graphicsEffect(), own_effect);

  // In this call the first argument 0 gives an opacity of 1.0, arguments two and three give the
  // shadow offset (2, 4), and arguments five to seven give its colour (255, 0, 0) with the skin's
  // alpha. The eighth argument raises the style sheet's border radius to the skin's radius plus 2.
  ASSERT_EQ(skin.aero(0, 2, 4, 6, 255, 0, 0, 2, 1), 1);
  auto* moved = qobject_cast<QGraphicsDropShadowEffect*>(after.button->graphicsEffect());
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->offset(), QPointF(2, 4));
  EXPECT_EQ(moved->color(), QColor(255, 0, 0, shipped.shadow_alpha));
  EXPECT_EQ(after.dialog->windowOpacity(), 1.0);
  EXPECT_TRUE(qApp->styleSheet().contains(QString("border-radius: %1px").arg(shipped.radius + 2)));

  // All zeros removes the shadows the library added, and still leaves the button's own effect in
  // place.
  ASSERT_EQ(skin.aero(0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(before.button->graphicsEffect(), nullptr);
  EXPECT_EQ(after.button->graphicsEffect(), nullptr);
  EXPECT_EQ(with_effect.graphicsEffect(), own_effect);
}

// After free_library, the library is no longer mapped. A window made later gets no shadow, but it
// still shows the skin's window colour set before the unload.
TEST_F(SkinEngineTest, UnloadedLibraryLeavesTheProgramWorking) {
  ASSERT_EQ(skin.attach("C:\\Windows\\win8.she", ""), 1);
  ASSERT_EQ(skin.aero(210, 0, 0, 3, 0, 0, 0, 0, 0), 1);
  ASSERT_TRUE(skin_library_mapped());
  library::free_library(skin.library);
  // Clearing the handle keeps TearDown from passing the already freed handle to free_library
  // again.
  skin.library = nullptr;
  EXPECT_FALSE(skin_library_mapped());

  // The watcher went with the library; the look it put on stays.
  const Shown later;
  EXPECT_EQ(later.button->graphicsEffect(), nullptr);
  EXPECT_EQ(later.background(), colour_of(shipped.window));
}

}  // namespace
}  // namespace sonivo::skin
