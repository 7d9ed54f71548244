/*
 * Table tests for the GBK-aware text operations and number reading. Positions are 1-based, and -1
 * means not found. Searches, trims and case mapping step over two-byte characters whole, so a
 * match never starts on a trail byte. read_number takes the leading number leniently, with
 * full-width forms, giving 0 for none and zero or infinity beyond the double range. Further checks
 * cover int32 conversion, division by zero, a zero byte ending a Text, and the GBK conversion
 * helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/Gbk.h"
#include "text/Numbers.h"
#include "text/TextOps.h"

namespace sonivo {
namespace {

// "中文" in GBK: D6 D0 CE C4. A byte search for D0 CE would match across the two
// characters; a boundary-aware one must not.
const char* const kChinese = "\xD6\xD0\xCE\xC4";

// `start` is 1-based like the result; `expected` is -1 when nothing is found.
struct FindCase {
  const char* text;
  const char* pattern;
  int start;
  Case mode;
  int expected;
};

TEST(TextFind, Table) {
  // Traces: a start of -5 or 0 searches from byte 0; a start of 7 on six bytes gives from = 6,
  // past the end, so -1. An empty pattern returns the clamped start, except on empty text, which
  // returns -1 first. In B0 41 "A", the lead byte B0 skips the 41 with it, so the first match is
  // byte 3.
  const FindCase cases[] = {
      {.text = "abcabc", .pattern = "c", .start = 1, .mode = Case::Exact, .expected = 3},
      {.text = "abcabc", .pattern = "c", .start = 4, .mode = Case::Exact, .expected = 6},
      {.text = "abcabc", .pattern = "c", .start = 0, .mode = Case::Exact, .expected = 3},
      {.text = "abcabc", .pattern = "c", .start = -5, .mode = Case::Exact, .expected = 3},
      {.text = "abcabc",
       .pattern = "c",
       .start = 7,
       .mode = Case::Exact,
       .expected = -1},  // one beyond the end
      {.text = "abcabc", .pattern = "x", .start = 1, .mode = Case::Exact, .expected = -1},
      {.text = "abcabc", .pattern = "B", .start = 1, .mode = Case::Exact, .expected = -1},
      {.text = "abcabc", .pattern = "B", .start = 1, .mode = Case::IgnoreAscii, .expected = 2},
      {.text = "ABC", .pattern = "abc", .start = 1, .mode = Case::IgnoreAscii, .expected = 1},
      {.text = "abc", .pattern = "", .start = 1, .mode = Case::Exact, .expected = 1},
      {.text = "", .pattern = "", .start = 1, .mode = Case::Exact, .expected = -1},
      {.text = "", .pattern = "a", .start = 1, .mode = Case::Exact, .expected = -1},
      {.text = kChinese,
       .pattern = "\xD0\xCE",
       .start = 1,
       .mode = Case::Exact,
       .expected = -1},  // across a character boundary
      {.text = kChinese, .pattern = "\xCE\xC4", .start = 1, .mode = Case::Exact, .expected = 3},
      {.text = "\xD6\xD0"
               "abc",
       .pattern = "b",
       .start = 1,
       .mode = Case::Exact,
       .expected = 4},
      // A lead byte is stepped over with its trail byte even when the trail looks ASCII.
      {.text = "\xB0\x41"
               "A",
       .pattern = "A",
       .start = 1,
       .mode = Case::Exact,
       .expected = 3},
      // Trail bytes never fold: B0 61 is not B0 41.
      {.text = "\xB0\x61",
       .pattern = "\xB0\x41",
       .start = 1,
       .mode = Case::IgnoreAscii,
       .expected = -1},
  };
  for (const FindCase& c : cases) {
    // A failing row is reported with its text, pattern and start.
    EXPECT_EQ(find(Text(c.text), Text(c.pattern), c.start, c.mode), c.expected)
        << "text=" << c.text << " pattern=" << c.pattern << " start=" << c.start;
  }
}

TEST(TextFind, LastOccurrence) {
  // "bytes " is six bytes and "0-20479" seven, so the slash is byte 14.
  EXPECT_EQ(find_last(Text("bytes 0-20479/3145728"), Text("/")), 14);
  EXPECT_EQ(find_last(Text("a-b-c"), Text("-")), 4);
  EXPECT_EQ(find_last(Text("abc"), Text("-")), -1);
  // find_last tries only character starts, bytes 0 and 2 here, so D0 CE across the pair is never
  // compared.
  EXPECT_EQ(find_last(Text(kChinese), Text("\xD0\xCE")), -1);
}

// `result` is computed when the array is built; `name` labels a failing row.
struct SliceCase {
  const char* name;
  Text result;
  const char* expected;
};

TEST(TextSlices, Table) {
  const Text t("abcdef");
  // Traces: mid(t, 2, 3) takes three bytes from offset 1, giving "bcd"; mid(t, 5, 9) clamps to the
  // two bytes left. A start below 1 or past the size gives empty. Only ' ' and A1 A1 count as
  // space for trim, so tabs and line ends stay. A lone final A1 has no byte after it, so it is a
  // one-byte non-space.
  const SliceCase cases[] = {
      {.name = "left 2", .result = left(t, 2), .expected = "ab"},
      {.name = "left 0", .result = left(t, 0), .expected = ""},
      {.name = "left -1", .result = left(t, -1), .expected = ""},
      {.name = "left 99", .result = left(t, 99), .expected = "abcdef"},
      {.name = "right 2", .result = right(t, 2), .expected = "ef"},
      {.name = "right 0", .result = right(t, 0), .expected = ""},
      {.name = "right 99", .result = right(t, 99), .expected = "abcdef"},
      {.name = "mid 2,3", .result = mid(t, 2, 3), .expected = "bcd"},
      {.name = "mid 5,9", .result = mid(t, 5, 9), .expected = "ef"},
      {.name = "mid 0,2", .result = mid(t, 0, 2), .expected = ""},
      {.name = "mid 7,1", .result = mid(t, 7, 1), .expected = ""},
      {.name = "mid 2,0", .result = mid(t, 2, 0), .expected = ""},
      {.name = "mid from 3", .result = mid(t, 3), .expected = "cdef"},
      {.name = "trim ascii", .result = trim(Text("  a b  ")), .expected = "a b"},
      {.name = "trim full-width", .result = trim(Text("\xA1\xA1 x\xA1\xA1")), .expected = "x"},
      {.name = "trim keeps tabs", .result = trim(Text("\tx\r\n")), .expected = "\tx\r\n"},
      {.name = "trim all spaces", .result = trim(Text(" \xA1\xA1 ")), .expected = ""},
      // B0 A1 is one character; its trail byte A1 and the next A1 are no space.
      {.name = "trim trail byte", .result = trim(Text("\xB0\xA1\xA1")), .expected = "\xB0\xA1\xA1"},
      {.name = "upper", .result = to_upper(Text("aZ1\xD6\xD0")), .expected = "AZ1\xD6\xD0"},
      {.name = "lower", .result = to_lower(Text("HTTP://A.B")), .expected = "http://a.b"},
      {.name = "lower skips trail bytes",
       .result = to_lower(Text("\xB0\x41Q")),
       .expected = "\xB0\x41q"},
      {.name = "delete all",
       .result = delete_all(Text("https://a/https://b"), Text("https://")),
       .expected = "a/b"},
      {.name = "delete exact case",
       .result = delete_all(Text("HTTP://a"), Text("http://")),
       .expected = "HTTP://a"},
      {.name = "delete across boundary",
       .result = delete_all(Text(kChinese), Text("\xD0\xCE")),
       .expected = kChinese},
      {.name = "replace",
       .result = replace_all(Text("a#b#"), Text("#"), Text("\"")),
       .expected = "a\"b\""},
  };
  for (const SliceCase& c : cases) {
    EXPECT_EQ(c.result.str(), c.expected) << c.name;
  }
}

// Traces: "1e" has no exponent digits, so the number ends at "1". "0x10" stops after its "0". "."
// and "inf" have no digit and give 0. A3 B1 maps to B1 − 80, the ASCII digit 1. D6 is a lead byte
// of another kind, so "12\xD6\xD0" reads as 12.
TEST(TextNumbers, Table) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"8080", 8080},
      {"8080abc", 8080},
      {"", 0},
      {"abc", 0},
      {"  \t\r\n 42", 42},
      {"-7.9", -7.9},
      {"+3", 3},
      {"1e3x", 1000},
      {"1e", 1},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-", 0},
      {"0x10", 0},
      {"inf", 0},
      {"\xA3\xB1\xA3\xB2", 12},          // full-width digits
      {"\xA1\xA1\xA3\xAD\xA3\xB3", -3},  // full-width space and minus
      {"12\xD6\xD0", 12},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(read_number(Text(c.text)), c.expected) << c.text;
  }
  // read_integer truncates toward zero; 1e999 reads as infinite, which to_int32 turns into 0.
  EXPECT_EQ(read_integer(Text("-7.9")), -7);
  EXPECT_EQ(read_integer(Text("7.9")), 7);
  EXPECT_EQ(read_integer(Text("1e999")), 0);  // infinite converts to 0
}

// These take from_chars' out-of-range path, where magnitude_overflows decides. For "0.5e-330", the
// first nonzero digit's place is -1, and -1 − 330 is not above 0, so the result is 0. For "1" with
// 400 zeros, the place is 400 with exponent 0, so it overflows. An unreadable huge exponent
// becomes LLONG_MAX / 2.
TEST(TextNumbers, BeyondTheDoubleRange) {
  struct Case {
    std::string text;
    double expected;
  } cases[] = {
      {"1e999", HUGE_VAL},
      {"-1e999", -HUGE_VAL},
      {"1e-400", 0},
      {"-1e-400", 0},
      {"0.5e-330", 0},
      {"0." + std::string(400, '0') + "1", 0},
      {"1" + std::string(400, '0'), HUGE_VAL},
      {std::string(400, '0') + "1e-400", 0},
      {"1e+99999999999999999999", HUGE_VAL},
      {"1e-99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    // Exact equality suffices: results are 0, HUGE_VAL or its negative, and -0.0 compares equal to
    // 0.
    EXPECT_EQ(read_number(Text(c.text)), c.expected) << c.text;
  }
}

// Expected: truncation toward zero, NaN and infinity to 0, saturation at the int32 limits, and 0
// for any zero divisor.
TEST(Numbers, TruncationAndDivision) {
  EXPECT_EQ(to_int32(2.99), 2);
  EXPECT_EQ(to_int32(-2.99), -2);
  EXPECT_EQ(to_int32(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(to_int32(std::nan("")), 0);
  EXPECT_EQ(to_int32(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(to_int32(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(divide(1, 0), 0.0);
  EXPECT_EQ(divide(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(divide(50, 100), 0.5);
}

// Both from_bytes and the string_view constructor stop at the first zero byte; a null pointer
// gives empty text; equality compares bytes, case included.
TEST(TextBytes, ZeroByteEndsText) {
  const Bytes with_zero(std::string("ab\0cd", 5));
  EXPECT_EQ(Text::from_bytes(with_zero).str(), "ab");
  EXPECT_EQ(Text::from_bytes(Bytes()).str(), "");
  EXPECT_EQ(Text("xyz").to_bytes().size(), 3u);
  EXPECT_EQ(Text(std::string_view("a\0b", 3)).str(), "a");
  EXPECT_TRUE(Text(static_cast<const char*>(nullptr)).empty());
  EXPECT_EQ(Text("a"), Text("a"));
  EXPECT_FALSE(Text("a") == Text("A"));
}

// gbk converts the UTF-8 literal: four characters take two bytes each, and a character outside GBK
// becomes "?".
TEST(Gbk, LiteralsAndEdges) {
  EXPECT_EQ(gbk("中文").str(), kChinese);
  EXPECT_EQ(gbk("下载完毕").size(), 8u);
  EXPECT_EQ(utf8_of(Text(kChinese)), "中文");
  EXPECT_EQ(utf16_of(Text(kChinese)), u"中文");
  EXPECT_EQ(gbk_of_utf16(u"a中"), Text("a\xD6\xD0"));
  EXPECT_EQ(gbk("😀").str(), "?");  // outside GBK
  EXPECT_TRUE(gbk("").empty());
}

}  // namespace
}  // namespace sonivo
