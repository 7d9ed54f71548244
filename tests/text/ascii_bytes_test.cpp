// The byte-string helpers: ASCII case, trimming at named blanks, percent-encoding, hex
// digits, lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/AsciiCase.h"
#include "text/AsciiTrim.h"
#include "text/HexDigits.h"
#include "text/Lines.h"
#include "text/PercentEncoding.h"

namespace sonivo {
namespace {

// One row holds the input bytes and what ascii_lower and ascii_upper must each make of them. The
// name becomes the test's suffix.
struct CaseChange {
  std::string name;
  std::string bytes;
  std::string lower;
  std::string upper;
};

class AsciiCaseChange : public ::testing::TestWithParam<CaseChange> {};

// Both directions run on the same input. For example, "Content-Type" must become "content-type"
// and "CONTENT-TYPE".
TEST_P(AsciiCaseChange, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower(GetParam().bytes), GetParam().lower);
  EXPECT_EQ(ascii_upper(GetParam().bytes), GetParam().upper);
}

// The lambda makes each row's name the test name, so names must be unique and made of letters,
// digits or underscores. The neighbour row uses '@' 0x40, '[' 0x5B, '`' 0x60 and '{' 0x7B, the
// bytes just outside A–Z and a–z. The zero-byte row passes an explicit length of 3, since a plain
// literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Bytes, AsciiCaseChange,
    ::testing::Values(
        CaseChange{.name = "Letters",
                   .bytes = "Content-Type",
                   .lower = "content-type",
                   .upper = "CONTENT-TYPE"},
        CaseChange{.name = "Empty", .bytes = "", .lower = "", .upper = ""},
        CaseChange{
            .name = "NeighboursOfTheLetters", .bytes = "@[`{", .lower = "@[`{", .upper = "@[`{"},
        // Byte by byte: a trail byte 41 ("A") changes too; GBK text goes through TextOps.
        CaseChange{.name = "HighBytesStay",
                   .bytes = "\xB0\x41\xC1\xE1",
                   .lower = "\xB0\x61\xC1\xE1",
                   .upper = "\xB0\x41\xC1\xE1"},
        CaseChange{.name = "ZeroByteKept",
                   .bytes = std::string("A\0b", 3),
                   .lower = std::string("a\0b", 3),
                   .upper = std::string("A\0B", 3)}),
    [](const auto& param_info) { return param_info.param.name; });

// `equal` is checked in both argument orders. `a_starts_with_b` is checked in one order only.
struct Comparison {
  std::string name;
  std::string a;
  std::string b;
  bool equal;
  bool a_starts_with_b;
};

class IgnoringAsciiCase : public ::testing::TestWithParam<Comparison> {};

// Asking equality both ways makes every row a symmetry check as well. The prefix check fails
// whenever b is longer than a: "cook" against "cookie:" gives false.
TEST_P(IgnoringAsciiCase, ComparesLettersLoosely) {
  EXPECT_EQ(equals_ignoring_ascii_case(GetParam().a, GetParam().b), GetParam().equal);
  EXPECT_EQ(equals_ignoring_ascii_case(GetParam().b, GetParam().a), GetParam().equal);
  EXPECT_EQ(starts_with_ignoring_ascii_case(GetParam().a, GetParam().b),
            GetParam().a_starts_with_b);
}

// Rows cover an empty prefix of an empty string (true), the letters' neighbours, and 0xC1 against
// 0xE1. That last pair differs by 0x20 like a case pair but lies above ASCII, so it must not
// match.
INSTANTIATE_TEST_SUITE_P(
    Bytes, IgnoringAsciiCase,
    ::testing::Values(
        Comparison{.name = "SameLetters",
                   .a = "HTTP",
                   .b = "http",
                   .equal = true,
                   .a_starts_with_b = true},
        Comparison{.name = "BothEmpty", .a = "", .b = "", .equal = true, .a_starts_with_b = true},
        Comparison{.name = "Prefix",
                   .a = "Cookie: a=1",
                   .b = "cookie:",
                   .equal = false,
                   .a_starts_with_b = true},
        Comparison{.name = "LongerPrefix",
                   .a = "cook",
                   .b = "cookie:",
                   .equal = false,
                   .a_starts_with_b = false},
        Comparison{.name = "OtherLetter",
                   .a = "gbk",
                   .b = "gbx",
                   .equal = false,
                   .a_starts_with_b = false},
        // "@" and "`" sit next to the letters but are no case pair.
        Comparison{.name = "NoPairOutsideLetters",
                   .a = "@",
                   .b = "`",
                   .equal = false,
                   .a_starts_with_b = false},
        Comparison{.name = "HighBytesExact",
                   .a = "\xC1",
                   .b = "\xE1",
                   .equal = false,
                   .a_starts_with_b = false}),
    [](const auto& param_info) { return param_info.param.name; });

// `blanks` is the set of bytes to strip, written as a string. Each of its bytes counts on its own.
struct Trim {
  std::string name;
  std::string text;
  std::string blanks;
  std::string trimmed;
};

class AsciiTrim : public ::testing::TestWithParam<Trim> {};

// Only bytes from `blanks` are removed, and only at the two ends. Inner ones stay, as in "a b".
TEST_P(AsciiTrim, RemovesTheNamedBlanksAtBothEnds) {
  EXPECT_EQ(trim_ascii(GetParam().text, GetParam().blanks), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, AsciiTrim,
    ::testing::Values(
        Trim{.name = "SpaceAndTab", .text = " \t a b \t", .blanks = " \t", .trimmed = "a b"},
        Trim{.name = "LineEndKeptUnlessNamed",
             .text = " x\r\n",
             .blanks = " \t",
             .trimmed = "x\r\n"},
        Trim{.name = "LineEndNamed", .text = " x\r\n", .blanks = " \t\r\n", .trimmed = "x"},
        Trim{.name = "OnlyBlanks", .text = " \t ", .blanks = " \t", .trimmed = ""},
        Trim{.name = "Empty", .text = "", .blanks = " \t", .trimmed = ""},
        Trim{.name = "NothingToTrim", .text = "a", .blanks = " \t", .trimmed = "a"},
        // A1 A1 is the full-width space in GBK; trimming bytes leaves it.
        Trim{.name = "FullWidthSpaceStays",
             .text = "\xA1\xA1x ",
             .blanks = " \t",
             .trimmed = "\xA1\xA1x"}),
    [](const auto& param_info) { return param_info.param.name; });

// With no set given, only space and tab go. "\rx\r" comes back whole, so CR is not a default
// blank.
TEST(AsciiTrim, DefaultBlanksAreSpaceAndTab) {
  EXPECT_EQ(trim_ascii("\t sid=42 \t"), "sid=42");
  EXPECT_EQ(trim_ascii("\rx\r"), "\rx\r");
}

// `kept` is the byte test passed to percent_encode: is_unreserved_in_url or is_visible_ascii in
// these rows.
struct Encoding {
  std::string name;
  std::string bytes;
  KeptByte kept;
  std::string encoded;
};

class PercentEncoding : public ::testing::TestWithParam<Encoding> {};

// Each byte that fails the test becomes "%" and two hex digits. For example, '&' (0x26) becomes
// "%26" and a space becomes "%20".
TEST_P(PercentEncoding, EscapesEveryByteOutsideTheKeptSet) {
  EXPECT_EQ(percent_encode(GetParam().bytes, GetParam().kept), GetParam().encoded);
}

// '%' is escaped under is_unreserved_in_url ("%25") but kept under is_visible_ascii. That second
// test still escapes controls, space, 0x7F and every byte from 0x80. The zero-byte row passes
// length 1 so the byte is not lost.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PercentEncoding,
    ::testing::Values(Encoding{.name = "UnreservedKept",
                               .bytes = "Az09-._~",
                               .kept = is_unreserved_in_url,
                               .encoded = "Az09-._~"},
                      Encoding{.name = "QueryDelimitersEscaped",
                               .bytes = "a&b#c?d=e/f%",
                               .kept = is_unreserved_in_url,
                               .encoded = "a%26b%23c%3Fd%3De%2Ff%25"},
                      Encoding{.name = "UpperCaseHexDigits",
                               .bytes = "\xE6\xAD\x8C \x7F",
                               .kept = is_unreserved_in_url,
                               .encoded = "%E6%AD%8C%20%7F"},
                      Encoding{.name = "VisibleAsciiKept",
                               .bytes = "/a?b=c&d#e%~",
                               .kept = is_visible_ascii,
                               .encoded = "/a?b=c&d#e%~"},
                      Encoding{.name = "ControlsSpaceDelAndHighBytesEscaped",
                               .bytes = std::string("\x01 \x7F\x80\xFF", 5),
                               .kept = is_visible_ascii,
                               .encoded = "%01%20%7F%80%FF"},
                      Encoding{.name = "ZeroByte",
                               .bytes = std::string("\0", 1),
                               .kept = is_visible_ascii,
                               .encoded = "%00"},
                      Encoding{
                          .name = "Empty", .bytes = "", .kept = is_visible_ascii, .encoded = ""}),
    [](const auto& param_info) { return param_info.param.name; });

// Every byte value: the sixteen digits of either case have their value, nothing else has one.
TEST(HexDigits, EveryByteHasItsValueOrNone) {
  // The expected value is the character's index in this list after lowering. For example, 'C' (67)
  // lowers to 'c' at index 12, so 12 is expected. Byte 0 is not found, because the view holds only
  // the sixteen digits.
  const std::string_view digits = "0123456789abcdef";
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const std::size_t lower = digits.find(ascii_lower(c));
    const int expected = lower == std::string_view::npos ? -1 : static_cast<int>(lower);
    // Streaming `byte` names the failing value as a number, since the char itself may not print.
    EXPECT_EQ(hex_digit_value(c), expected) << byte;
  }
}

// The first character is the high half. ('7', 'E') gives 7 × 16 + 14 = 126, ('F', 'f') gives 255,
// and one bad character on either side gives -1.
TEST(HexDigits, PairIsTheByteOrNone) {
  EXPECT_EQ(hex_pair_value('0', '0'), 0);
  EXPECT_EQ(hex_pair_value('0', 'a'), 10);
  EXPECT_EQ(hex_pair_value('F', 'f'), 255);
  EXPECT_EQ(hex_pair_value('7', 'E'), 126);
  EXPECT_EQ(hex_pair_value('g', '0'), -1);
  EXPECT_EQ(hex_pair_value('0', ' '), -1);
}

// `lines` is split_lines' result. `ended` and `unended` are what repeated take_line calls yield
// and leave.
struct LineSplit {
  std::string name;
  std::string block;
  std::vector<std::string_view> lines;  // split_lines
  std::vector<std::string_view> ended;  // take_line, until it gives nothing
  std::string_view unended;             // what take_line leaves
};

class Lines : public ::testing::TestWithParam<LineSplit> {};

// One block drives both helpers. take_line consumes `rest` piece by piece, so `rest` must finish
// holding exactly the unended tail.
TEST_P(Lines, EndAtLfWithoutTheCrBeforeIt) {
  EXPECT_EQ(split_lines(GetParam().block), GetParam().lines);
  std::string_view rest = GetParam().block;
  std::vector<std::string_view> ended;
  // The loop stops at the first empty optional, which comes when no LF is left in `rest`.
  while (const std::optional<std::string_view> line = take_line(rest)) {
    ended.push_back(*line);
  }
  EXPECT_EQ(ended, GetParam().ended);
  EXPECT_EQ(rest, GetParam().unended);
}

// "a\r\nb\r" splits into "a" and "b", since the split drops a trailing CR even without an LF.
// take_line gives only "a" and leaves "b\r". In "a\r\r\n\rb\n" only the CR directly before an LF
// goes, giving "a\r" and "\rb". In the CrLf row the blank line after the headers shows as "".
// "abc" gives one piece from split_lines but none from take_line.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Lines,
    ::testing::Values(
        LineSplit{"CrLf", "A: 1\r\nB: 2\r\n\r\n", {"A: 1", "B: 2", ""}, {"A: 1", "B: 2", ""}, ""},
        LineSplit{"BareLf", "a\nb\n", {"a", "b"}, {"a", "b"}, ""},
        LineSplit{"UnendedLastPieceLosesItsCrInTheSplitOnly", "a\r\nb\r", {"a", "b"}, {"a"}, "b\r"},
        LineSplit{"OnlyTheCrBeforeTheLfGoes", "a\r\r\n\rb\n", {"a\r", "\rb"}, {"a\r", "\rb"}, ""},
        LineSplit{"Empty", "", {}, {}, ""}, LineSplit{"NoLf", "abc", {"abc"}, {}, "abc"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace sonivo
