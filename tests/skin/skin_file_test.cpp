/*
 * Tests the skin text format and the look built from it. parse_skin needs the magic ".SHE" as the
 * very first bytes and reads key=value lines. It keeps the default for every missing or bad value
 * and clamps numbers into range. The shipped skin file must parse and set its own colours. The
 * SkinLook functions turn a Skin into HSV-shifted colours, a tinted copy, a style sheet, a
 * palette, a font and a window opacity.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <fstream>
#include <iterator>
#include <string>

#include "skin/SkinFile.h"
#include "skin/SkinLook.h"

namespace sonivo::skin {
namespace {

// Reads the whole file in binary so its bytes are kept as stored; a file that cannot be opened
// gives an empty string.
std::string shipped_skin() {
  std::ifstream in(SONIVO_SKIN_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// QColor reports -1 as the hue of a grey, which has no hue.
int hue_of(Rgb rgb) {
  return QColor(rgb.r, rgb.g, rgb.b).hsvHue();
}

// Only an exact leading ".SHE" counts: empty, truncated, reordered and space-led text all fail,
// and the magic alone yields every default.
TEST(SkinFile, NeedsTheMagic) {
  EXPECT_FALSE(parse_skin("").has_value());
  EXPECT_FALSE(parse_skin(".SH").has_value());
  EXPECT_FALSE(parse_skin("SHE.\naccent=#102030\n").has_value());
  EXPECT_FALSE(parse_skin(" .SHE\n").has_value());
  ASSERT_TRUE(parse_skin(".SHE").has_value());
  EXPECT_EQ(parse_skin(".SHE")->accent, Skin{}.accent);
}

// CRLF and LF endings are mixed and the last line has no newline. Spaces around keys and values
// are trimmed ("name = Test skin" gives "Test skin"), hex is read in either case, and comment
// lines, blank lines, unknown keys and lines without '=' are passed over.
TEST(SkinFile, ReadsKeysAndKeepsDefaultsForTheRest) {
  const auto skin = parse_skin(
      ".SHE\r\n"
      "# a comment=#000000\r\n"
      "\r\n"
      "name = Test skin\r\n"
      "accent=#A0b1C2\r\n"
      "window =#010203\n"
      "future_key=whatever\n"
      "no equals sign here\n"
      "radius=7\n"
      "font_family=WenQuanYi Micro Hei,DejaVu Sans\n"
      "font_size=11");
  ASSERT_TRUE(skin.has_value());
  EXPECT_EQ(skin->name, "Test skin");
  EXPECT_EQ(skin->accent, (Rgb{0xa0, 0xb1, 0xc2}));
  EXPECT_EQ(skin->window, (Rgb{1, 2, 3}));
  EXPECT_EQ(skin->radius, 7);
  EXPECT_EQ(skin->font_family, "WenQuanYi Micro Hei,DejaVu Sans");
  EXPECT_EQ(skin->font_size, 11);
  EXPECT_EQ(skin->base, Skin{}.base);
  EXPECT_EQ(skin->border_width, Skin{}.border_width);
}

// "#12345" has five digits, "123456" lacks '#', "#gg0000" is not hex, "4px" and "" are not
// numbers: all keep the default. radius 99 clamps to 16, border_width -3 to 0 and shadow_alpha 300
// to 255.
TEST(SkinFile, BadValuesKeepTheDefaultAndNumbersAreClamped) {
  const auto skin = parse_skin(
      ".SHE\n"
      "accent=#12345\naccent=123456\nbase=#gg0000\n"
      "radius=99\nborder_width=-3\npadding=4px\nfont_size=\nshadow_alpha=300\n");
  ASSERT_TRUE(skin.has_value());
  EXPECT_EQ(skin->accent, Skin{}.accent);
  EXPECT_EQ(skin->base, Skin{}.base);
  EXPECT_EQ(skin->radius, 16);
  EXPECT_EQ(skin->border_width, 0);
  EXPECT_EQ(skin->padding, Skin{}.padding);
  EXPECT_EQ(skin->font_size, Skin{}.font_size);
  EXPECT_EQ(skin->shadow_alpha, 255);
}

// Comparing several colours against a default Skin makes the test fail if the file parsed but fell
// back to built-in values.
TEST(SkinFile, ShippedSkinIsWellFormed) {
  const std::string bytes = shipped_skin();
  ASSERT_EQ(bytes.substr(0, 4), ".SHE");
  const auto skin = parse_skin(bytes);
  ASSERT_TRUE(skin.has_value());
  EXPECT_EQ(skin->name, "Win8 Flat");
  EXPECT_NE(skin->accent, Skin{}.accent);
  EXPECT_FALSE(skin->font_family.empty());
  // The file sets its own colours, not the built-in ones.
  const Skin defaults;
  EXPECT_NE(skin->window, defaults.window);
  EXPECT_NE(skin->border, defaults.border);
  EXPECT_NE(skin->disabled_text, defaults.disabled_text);
}

TEST(SkinLook, ShiftsHueSaturationAndValue) {
  struct Case {
    Rgb colour;
    HsvShift shift;
    int hue, saturation, value;  // expected HSV; hue -1: no hue
  };
  // Hue wraps modulo 360: 0-80 gives 280 and 0+400 gives 40. Saturation and value shifts are
  // percentages of the full 0..255 range: -50 on 255 gives about 128, -300 clamps to -100% and
  // gives 0, +100 on 100 caps at 255, and -20 takes 51 off 100, giving 49.
  const Case cases[] = {
      {.colour = {255, 0, 0}, .shift = {0, 0, 0}, .hue = 0, .saturation = 255, .value = 255},
      {.colour = {255, 0, 0},
       .shift = {-80, 0, 0},
       .hue = 280,
       .saturation = 255,
       .value = 255},  // wraps below 0
      {.colour = {255, 0, 0},
       .shift = {400, 0, 0},
       .hue = 40,
       .saturation = 255,
       .value = 255},  // wraps above 360
      {.colour = {128, 128, 128},
       .shift = {-80, 0, 0},
       .hue = -1,
       .saturation = 0,
       .value = 128},  // greys have no hue to turn
      {.colour = {255, 0, 0},
       .shift = {0, -50, 0},
       .hue = 0,
       .saturation = 128,
       .value = 255},  // half the range off
      {.colour = {255, 0, 0},
       .shift = {0, -300, 0},
       .hue = -1,
       .saturation = 0,
       .value = 255},  // clamped to -100%
      {.colour = {100, 100, 100},
       .shift = {0, 0, 100},
       .hue = -1,
       .saturation = 0,
       .value = 255},  // value clamped at the top
      {.colour = {100, 100, 100}, .shift = {0, 0, -20}, .hue = -1, .saturation = 0, .value = 49},
  };
  for (const Case& c : cases) {
    const Rgb result = shifted(c.colour, c.shift);
    const QColor q(result.r, result.g, result.b);
    // A tolerance of 1 absorbs rounding through HSV; value is compared exactly.
    EXPECT_NEAR(q.hsvHue(), c.hue, 1) << c.shift.hue << " " << c.shift.saturation;
    EXPECT_NEAR(q.hsvSaturation(), c.saturation, 1) << c.shift.saturation;
    EXPECT_EQ(q.value(), c.value) << c.shift.value;
  }
}

// The -80 hue tint must move the accent's hue by 80 into 200..225. White has no hue, so base is
// unchanged, and non-colour fields such as radius are copied.
TEST(SkinLook, ProgramsTintTurnsTheShippedAccentBlue) {
  const Skin skin = *parse_skin(shipped_skin());
  const Skin look = tinted(skin, {-80, 0, 0});
  EXPECT_NEAR(hue_of(look.accent), hue_of(skin.accent) - 80, 1);
  EXPECT_GE(hue_of(look.accent), 200);
  EXPECT_LE(hue_of(look.accent), 225);
  EXPECT_EQ(look.base, skin.base);  // white stays white
  EXPECT_EQ(look.radius, skin.radius);
}

// Aero sizes add to the skin's own: radius 3+4 gives 7px, and border 1+20 gives 21, which is
// clamped to 8px.
TEST(SkinLook, StyleSheetCarriesTheSkinAndTheAeroSizes) {
  Skin skin;
  skin.accent = {0x12, 0x34, 0x56};
  skin.button = {0xab, 0xcd, 0xef};
  skin.radius = 3;
  skin.border_width = 1;
  const QString plain = style_sheet_of(skin, {});
  EXPECT_TRUE(plain.contains("#123456"));
  EXPECT_TRUE(plain.contains("QPushButton { background: #abcdef;"));
  EXPECT_TRUE(plain.contains("border-radius: 3px"));
  EXPECT_TRUE(plain.contains("border: 1px solid"));
  Aero aero;
  aero.extra_radius = 4;
  aero.extra_border = 20;
  const QString rounder = style_sheet_of(skin, aero);
  EXPECT_TRUE(rounder.contains("border-radius: 7px"));
  EXPECT_TRUE(rounder.contains("border: 8px solid"));  // kept within 0..8
}

TEST(SkinLook, PaletteAndFont) {
  Skin skin;
  skin.window = {1, 2, 3};
  skin.accent = {4, 5, 6};
  skin.disabled_text = {7, 8, 9};
  // Window maps to Window, accent to Highlight, and disabled_text to the Disabled group's Text.
  const QPalette palette = palette_of(skin);
  EXPECT_EQ(palette.color(QPalette::Window), QColor(1, 2, 3));
  EXPECT_EQ(palette.color(QPalette::Highlight), QColor(4, 5, 6));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), QColor(7, 8, 9));

  QFont base;
  base.setPointSize(20);
  // An empty family list leaves the base font, size included, untouched.
  EXPECT_EQ(font_of(skin, base), base);  // no families named
  // The family list is split on commas, each name is trimmed, and the empty entry after the
  // trailing comma is dropped.
  skin.font_family = " WenQuanYi Micro Hei , DejaVu Sans,";
  skin.font_size = 9;
  const QFont font = font_of(skin, base);
  EXPECT_EQ(font.families(), (QStringList{"WenQuanYi Micro Hei", "DejaVu Sans"}));
  EXPECT_EQ(font.pointSize(), 9);
}

TEST(SkinLook, WindowOpacity) {
  // Alpha 0, negative and 255 or above all give full opacity 1.0; 1..254 gives alpha/255, so 210
  // gives about 0.8235.
  const std::pair<int, double> cases[] = {{0, 1.0},   {-5, 1.0},          {255, 1.0},
                                          {999, 1.0}, {210, 210 / 255.0}, {1, 1 / 255.0}};
  for (const auto& [alpha, opacity] : cases) {
    Aero aero;
    aero.alpha = alpha;
    EXPECT_DOUBLE_EQ(window_opacity(aero), opacity) << alpha;
  }
}

}  // namespace
}  // namespace sonivo::skin
