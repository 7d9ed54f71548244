/*
 * Checks safe_file_stem and proposed_file_name on GBK titles. Forbidden characters, control bytes
 * and dot-only names become underscores. Two-byte GBK characters stay whole even when their trail
 * byte looks like a forbidden ASCII character. proposed_file_name adds ".mp3" and cuts the stem so
 * that, converted to UTF-8 for the host, the name fits files::HOST_NAME_LIMIT without splitting a
 * character. Each table row is checked byte for byte, and again after utf8_of for separators and
 * dot names.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "resolve/SafeFileName.h"
#include "tests/support/CaseNames.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

// One stem row: what names the test and any failure, while title and expected hold GBK bytes
// compared exactly.
struct StemCase {
  std::string what;
  Text title;
  Text expected;
};

// A failure names the case by what it is about, not by its bytes.
void PrintTo(const StemCase& c, std::ostream* out) {
  *out << c.what;
}

// The rows show that a byte is replaced only when it stands alone, never as the trail of a
// two-byte character. 80 is no lead byte. A lead byte followed by a control or forbidden byte
// forms no character, so that next byte is replaced. A lone lead byte at the end is kept. "." and
// ".." become one underscore per dot, while dots among other characters stay.
std::vector<StemCase> cases() {
  return {
      {.what = "climbs out of the folder", .title = Text("..\\..\\x"), .expected = Text(".._.._x")},
      {.what = "a folder of its own", .title = Text("a/b"), .expected = Text("a_b")},
      {.what = "a drive or stream", .title = Text("con:"), .expected = Text("con_")},
      {.what = "the folder itself", .title = Text("."), .expected = Text("_")},
      {.what = "the parent folder", .title = Text(".."), .expected = Text("__")},
      {.what = "dots among other characters stay",
       .title = Text("...x."),
       .expected = Text("...x.")},
      {.what = "every forbidden character",
       .title = Text("a*b?c\"d<e>f|g\\h/i:j"),
       .expected = Text("a_b_c_d_e_f_g_h_i_j")},
      {.what = "control characters",
       .title = Text("tab\there\r\n\x01\x1F"),
       .expected = Text("tab_here____")},
      {.what = "DEL like the other control characters",
       .title = Text("a\x7F"
                     "b\x7F"),
       .expected = Text("a_b_")},
      {.what = "DEL after a lead byte is no trail byte",
       .title = Text("\xB0\x7F"
                     "x"),
       .expected = Text("\xB0_x")},
      {.what = "an ordinary Chinese title",
       .title = gbk("周杰伦 - 晴天 (Live) & 《七里香》"),
       .expected = gbk("周杰伦 - 晴天 (Live) & 《七里香》")},
      {.what = "trail byte 5C inside a character", .title = gbk("誠x"), .expected = gbk("誠x")},
      {.what = "trail byte 7C inside a character", .title = gbk("亅x"), .expected = gbk("亅x")},
      {.what = "Chinese around forbidden characters",
       .title = gbk("誠/亅:表"),
       .expected = gbk("誠_亅_表")},
      {.what = "a lead byte before a backslash is no character",
       .title = Text("\xB0\x2F\x5C"),
       .expected = Text("\xB0__")},
      {.what = "80 is no lead byte", .title = Text("\x80\x5C"), .expected = Text("\x80_")},
      {.what = "a lone lead byte at the end", .title = Text("ab\xB0"), .expected = Text("ab\xB0")},
      {.what = "empty title", .title = Text(), .expected = Text()},
  };
}

// The table's Chinese cases rely on these trail bytes.
TEST(SafeFileStem, TrailBytesOfTheTable) {
  // ASSERT stops this test at once, so a gbk() mapping that differs from these bytes shows up here
  // rather than as puzzling failures in the table rows.
  ASSERT_EQ(gbk("誠").byte(1), 0x5C);
  ASSERT_EQ(gbk("亅").byte(1), 0x7C);
}

class SafeFileStemCase : public ::testing::TestWithParam<StemCase> {};

TEST_P(SafeFileStemCase, ReplacesWhatTheFileSystemForbids) {
  EXPECT_EQ(safe_file_stem(GetParam().title), GetParam().expected);
}

// Whatever the decoder makes of the stem on the host, no separator may come out of it.
TEST_P(SafeFileStemCase, HostNameHoldsNoSeparator) {
  const std::string host = utf8_of(safe_file_stem(GetParam().title));
  EXPECT_EQ(host.find('/'), std::string::npos) << host;
  EXPECT_EQ(host.find('\\'), std::string::npos) << host;
  // A stem of only dots would name the folder itself or its parent rather than a file in it.
  EXPECT_NE(host, ".");
  EXPECT_NE(host, "..");
}

INSTANTIATE_TEST_SUITE_P(SafeFileStem, SafeFileStemCase, ::testing::ValuesIn(cases()),
                         testing::NamedByWhat());

TEST(ProposedFileName, SafeStemAndExtension) {
  EXPECT_EQ(proposed_file_name(gbk("晴天")), gbk("晴天.mp3"));
  EXPECT_EQ(proposed_file_name(Text("..\\..\\x")), Text(".._.._x.mp3"));
  EXPECT_EQ(proposed_file_name(Text("..")), Text("__.mp3"));
  // An empty title still yields the extension alone, so the result is never empty.
  EXPECT_EQ(proposed_file_name(Text()), Text(".mp3"));
}

// Appends piece times times; zero or a negative count gives an empty string.
std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

// Titles and expected names are written in UTF-8; the test turns titles into GBK with gbk() and
// results back with utf8_of before comparing.
struct LengthCase {
  std::string what;
  std::string title_utf8;
  std::string expected_utf8;
};

// A failure names the case by what it is about, not by its bytes.
void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.what;
}

// ".mp3" takes 4 of the 255 bytes, leaving 251 for the stem in UTF-8. 251 ASCII letters fit, and
// 252 lose one. With 250 letters, a 3-byte character would need 253, so it is dropped whole rather
// than split. Slashes are measured as the underscores they become.
std::vector<LengthCase> length_cases() {
  return {
      // 83 characters of 3 bytes are 249 bytes; an 84th would make 256 with ".mp3".
      {.what = "300 Chinese characters",
       .title_utf8 = repeated("歌", 300),
       .expected_utf8 = repeated("歌", 83) + ".mp3"},
      {.what = "251 ASCII letters fit exactly",
       .title_utf8 = std::string(251, 'a'),
       .expected_utf8 = std::string(251, 'a') + ".mp3"},
      {.what = "252 do not",
       .title_utf8 = std::string(252, 'a'),
       .expected_utf8 = std::string(251, 'a') + ".mp3"},
      {.what = "a character that would straddle the limit goes whole",
       .title_utf8 = std::string(250, 'a') + "歌",
       .expected_utf8 = std::string(250, 'a') + ".mp3"},
      {.what = "replaced characters count as what they became",
       .title_utf8 = repeated("/", 300),
       .expected_utf8 = std::string(251, '_') + ".mp3"},
      {.what = "a short title is left whole", .title_utf8 = "晴天", .expected_utf8 = "晴天.mp3"},
  };
}

class LongTitleCase : public ::testing::TestWithParam<LengthCase> {};

// The host's file systems take 255 bytes of UTF-8 per name, ".mp3" included.
TEST_P(LongTitleCase, IsCutAtAWholeCharacterToFit) {
  // The title goes in as GBK and the name is measured as UTF-8, so each two-byte Chinese character
  // costs 3 bytes against the limit.
  const std::string host = utf8_of(proposed_file_name(gbk(GetParam().title_utf8)));
  EXPECT_EQ(host, GetParam().expected_utf8);
  EXPECT_LE(host.size(), files::HOST_NAME_LIMIT);
}

INSTANTIATE_TEST_SUITE_P(ProposedFileName, LongTitleCase, ::testing::ValuesIn(length_cases()),
                         testing::NamedByWhat());

// Bytes that are no GBK character are written as U+FFFD on the host: 3 bytes each.
TEST(ProposedFileName, UndecodableBytesAreMeasuredAsTheyWillBeWritten) {
  // 300 undecodable bytes at 3 host bytes each: 83 of them take 249 bytes, plus 4 for ".mp3" makes
  // 253, while an 84th would make 256, so 253 is the only size the bounds admit.
  const Text title(repeated("\x80", 300));
  const std::string host = utf8_of(proposed_file_name(title));
  EXPECT_LE(host.size(), files::HOST_NAME_LIMIT);
  EXPECT_GE(host.size(), files::HOST_NAME_LIMIT - 2);
}

// A page's megabytes-long title: only what can fit is looked at.
TEST(ProposedFileName, HugeTitleIsCutQuickly) {
  // 4 << 20 repetitions make an 8 MiB title, yet the name must equal the one cut from the
  // 300-character title, showing that only the head of the title decides the result.
  const Text title(repeated("\xB8\xE8", 4 << 20));
  EXPECT_EQ(utf8_of(proposed_file_name(title)), repeated("歌", 83) + ".mp3");
}

}  // namespace
}  // namespace sonivo
