/*
 * Checks text_between, which returns the bytes between a start marker and the next end marker in a
 * GBK page. A table of rows and two direct tests drive it. Each row gives the text, both markers
 * and optionally a start position and case sensitivity; unset options fall back to the function's
 * defaults. The rows cover empty inputs, case folding of markers, the quote placeholder, matches
 * that would cut a two-byte character, and start positions. Every call must also leave the text it
 * searches unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "resolve/TextBetween.h"
#include "tests/support/CaseNames.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

// One table row; most rows leave start_position and case_sensitive unset, so they exercise the
// defaults.
struct BetweenCase {
  std::string what;
  Text text;
  Text start_marker;
  Text end_marker;
  std::optional<int> start_position = std::nullopt;  // none: the function's default
  // Unset leaves the choice to text_between; the rows show its default folds ASCII case in the
  // markers, the same as false.
  std::optional<bool> case_sensitive = std::nullopt;
  Text expected;
};

// A failure names the case by what it is about, not by its bytes.
void PrintTo(const BetweenCase& c, std::ostream* out) {
  *out << c.what;
}

// The title markers of a song page, written in lower case, so rows with a capitalised page check
// that folding applies to matching the markers but never to the value returned.
const Text NAME_START("<h1 class=\"s_name\" title=\"");
const Text NAME_END("\">");

// GBK characters whose trail byte looks like ASCII: 81 61 ("a"), 81 5D ("]"), B0 5B ("[").
const char* const TRAIL_A = "\x81\x61";
const char* const TRAIL_BRACKET = "\x81\x5D";

// The rows show that an empty start marker matches at the scan start. An empty or missing end
// marker gives an empty result. The value comes back raw, with no entity decoding or trimming. A
// marker matches only at a character boundary, so an ASCII-looking trail byte of a two-byte GBK
// character never starts or ends a match and is never case-folded.
std::vector<BetweenCase> cases() {
  // Built once so rows can splice it into markers; each copy in a marker matches one double quote
  // in the text, and adjacent copies match adjacent quotes.
  const Text placeholder(QUOTE_PLACEHOLDER);
  // start_position counts from 1, and 0, 1 and negative values all mean the first byte. It is
  // applied twice: to the whole text when finding the start marker, then within the remainder
  // after that marker when finding the end marker. In "[1][2]xxxxx]" with position 3, "[" is found
  // at byte 4. The remainder "2]xxxxx]" is then searched from its own byte 3, skipping the "]" at
  // byte 2, so the value is "2]xxxxx". With an empty start marker and position 3 in "abcdef]", the
  // value starts at "c".
  return {
      {.what = "plain value",
       .text = Text("<b>x</b>"),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text("x")},
      {.what = "Chinese value kept byte for byte",
       .text = gbk("<h1 class=\"s_name\" title=\"晴天\">"),
       .start_marker = NAME_START,
       .end_marker = NAME_END,
       .expected = gbk("晴天")},
      {.what = "markers in capitals in the page, value keeps its case",
       .text = Text("<H1 CLASS=\"S_NAME\" TITLE=\"MiXeD\">"),
       .start_marker = NAME_START,
       .end_marker = NAME_END,
       .expected = Text("MiXeD")},
      {.what = "case_sensitive false is the default",
       .text = Text("<H1 CLASS=\"S_NAME\" TITLE=\"v\">"),
       .start_marker = NAME_START,
       .end_marker = NAME_END,
       .case_sensitive = false,
       .expected = Text("v")},
      {.what = "case_sensitive true needs equal bytes",
       .text = Text("<H1 CLASS=\"S_NAME\" TITLE=\"v\">"),
       .start_marker = NAME_START,
       .end_marker = NAME_END,
       .case_sensitive = true,
       .expected = Text()},
      {.what = "case_sensitive true with equal bytes",
       .text = Text("<h1 class=\"s_name\" title=\"v\">"),
       .start_marker = NAME_START,
       .end_marker = NAME_END,
       .case_sensitive = true,
       .expected = Text("v")},
      {.what = "empty value",
       .text = Text("<span class=\"hide\"></span>"),
       .start_marker = Text("<span class=\"hide\">"),
       .end_marker = Text("</span>"),
       .expected = Text()},
      {.what = "start marker twice before the end marker: from the first one",
       .text = Text("x[a[b]c]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .expected = Text("a[b")},
      {.what = "start marker without end marker",
       .text = Text("<b>no end here"),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text()},
      {.what = "end marker only before the start marker",
       .text = Text("</b>x<b>y"),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text()},
      {.what = "end marker inside the value ends it",
       .text = Text("<h1 class=\"s_name\" title=\"say \">hi\">"),
       .start_marker = NAME_START,
       .end_marker = NAME_END,
       .expected = Text("say ")},
      {.what = "no decoding, no trimming",
       .text = Text("<b> &amp; \\u4e00 </b>"),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text(" &amp; \\u4e00 ")},
      {.what = "placeholders stand for double quotes",
       .text = Text("<h1 class=\"s_name\" title=\"v\">"),
       .start_marker = Text("<h1 class=") + placeholder + Text("s_name") + placeholder +
                       Text(" title=") + placeholder,
       .end_marker = placeholder + Text(">"),
       .expected = Text("v")},
      {.what = "adjacent placeholders, each one quote",
       .text = Text("a\"\"b\"\"c"),
       .start_marker = Text("a") + placeholder + placeholder,
       .end_marker = placeholder + placeholder,
       .expected = Text("b")},
      {.what = "a half placeholder is left as it is",
       .text = Text("a#\xD2\xFD"
                    "b\"c"),
       .start_marker = Text("a#\xD2\xFD"),
       .end_marker = Text("\""),
       .expected = Text("b")},
      {.what = "placeholder found as bytes, also after a lead byte",
       .text = Text("\xB0\"v]"),
       .start_marker = Text("\xB0") + placeholder,
       .end_marker = Text("]"),
       .expected = Text("v")},
      {.what = "empty start marker takes the whole text",
       .text = Text("abc]def"),
       .start_marker = Text(),
       .end_marker = Text("]"),
       .expected = Text("abc")},
      {.what = "empty end marker gives nothing",
       .text = Text("<b>abc"),
       .start_marker = Text("<b>"),
       .end_marker = Text(),
       .expected = Text()},
      {.what = "empty markers on an empty text",
       .text = Text(),
       .start_marker = Text(),
       .end_marker = Text(),
       .expected = Text()},
      {.what = "empty text",
       .text = Text(),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text()},
      {.what = "start marker ends the text",
       .text = Text("abc<b>"),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text()},
      {.what = "start marker ends the text, empty end marker",
       .text = Text("abc<b>"),
       .start_marker = Text("<b>"),
       .end_marker = Text(),
       .expected = Text()},
      {.what = "end marker ends the text",
       .text = Text("<b>abc</b>"),
       .start_marker = Text("<b>"),
       .end_marker = Text("</b>"),
       .expected = Text("abc")},
      {.what = "start marker inside a two-byte character is not a match",
       .text = Text(TRAIL_A) + Text("b=1;"),
       .start_marker = Text("ab="),
       .end_marker = Text(";"),
       .expected = Text()},
      {.what = "the next whole match counts",
       .text = Text(TRAIL_A) + Text("b=1;ab=2;"),
       .start_marker = Text("ab="),
       .end_marker = Text(";"),
       .expected = Text("2")},
      {.what = "end marker inside a two-byte character is not a match",
       .text = Text("[x") + Text(TRAIL_BRACKET) + Text("y]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .expected = Text("x") + Text(TRAIL_BRACKET) + Text("y")},
      {.what = "letters in trail bytes do not fold",
       .text = Text("[\x81\x41]"),
       .start_marker = Text("[\x81\x61"),
       .end_marker = Text("]"),
       .expected = Text()},
      {.what = "start_position 0 is the first byte",
       .text = Text("[1][2]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 0,
       .expected = Text("1")},
      {.what = "start_position 1 is the first byte",
       .text = Text("[1][2]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 1,
       .expected = Text("1")},
      {.what = "negative start_position is the first byte",
       .text = Text("[1][2]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = -7,
       .expected = Text("1")},
      // "[1][2]xxxxx]": from byte 2 the start marker is at 4; the remainder "2]xxxxx]" is
      // searched from its own byte 2 or 3.
      {.what = "start_position also counts in the remainder",
       .text = Text("[1][2]xxxxx]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 2,
       .expected = Text("2")},
      {.what = "end marker before start_position of the remainder is skipped",
       .text = Text("[1][2]xxxxx]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 3,
       .expected = Text("2]xxxxx")},
      {.what = "start_position beyond the remainder finds no end",
       .text = Text("ab[1]cd[2]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 5,
       .expected = Text()},
      {.what = "start_position on the last byte",
       .text = Text("ab["),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 3,
       .expected = Text()},
      {.what = "start_position beyond the last byte",
       .text = Text("[1]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 4,
       .expected = Text()},
      {.what = "start_position on a trail byte starts the scan there",
       .text = Text("\xB0[x]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .start_position = 2,
       .expected = Text("x")},
      {.what = "the same text scanned from the first byte steps over B0 5B",
       .text = Text("\xB0[x]"),
       .start_marker = Text("["),
       .end_marker = Text("]"),
       .expected = Text()},
      {.what = "empty start marker with start_position",
       .text = Text("abcdef]"),
       .start_marker = Text(),
       .end_marker = Text("]"),
       .start_position = 3,
       .expected = Text("cdef")},
  };
}

// Fixture that hands one BetweenCase to each instance.
class TextBetweenCase : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenCase, CutsTheValueAndLeavesTheText) {
  const BetweenCase& c = GetParam();
  // The copy taken before the call is compared afterwards, so the test fails if text_between
  // alters the text passed in, even when its returned value is right.
  const Text text_before = c.text;
  // Both optional fields are passed as they are, so an unset one means the function's own default.
  EXPECT_EQ(text_between(c.text, c.start_marker, c.end_marker, c.start_position, c.case_sensitive),
            c.expected);
  EXPECT_EQ(c.text, text_before);
}

// Each row becomes its own test named through testing::NamedByWhat, while PrintTo above keeps
// failure output to the row's description.
INSTANTIATE_TEST_SUITE_P(TextBetween, TextBetweenCase, ::testing::ValuesIn(cases()),
                         testing::NamedByWhat());

// Cuts the same cover address from one page twice, once with markers holding real double quotes
// and once with every quote written as the placeholder; both spellings must give identical bytes.
TEST(TextBetween, PlaceholderSpellingFindsTheSameAsQuotes) {
  const Text page =
      gbk("<div class=\"voice-container-bg\"><img class=\"blur\" alt=\"cover\" "
          "src=\"http://127.0.0.1/c.jpg\"/></div>");
  const Text placeholder(QUOTE_PLACEHOLDER);
  const Text quoted_start(
      "<div class=\"voice-container-bg\"><img class=\"blur\" alt=\"cover\" src=\"");
  const Text written_start = Text("<div class=") + placeholder + Text("voice-container-bg") +
                             placeholder + Text("><img class=") + placeholder + Text("blur") +
                             placeholder + Text(" alt=") + placeholder + Text("cover") +
                             placeholder + Text(" src=") + placeholder;
  // The end marker is a quote followed by "/>", so the value stops at the quote that closes src.
  const Text value = text_between(page, quoted_start, Text("\"/>"));
  EXPECT_EQ(value, Text("http://127.0.0.1/c.jpg"));
  // Here the end marker's quote is spelled as the placeholder too, so both markers rely on the
  // substitution.
  EXPECT_EQ(text_between(page, written_start, placeholder + Text("/>")), value);
}

// Each placeholder takes five bytes in a marker yet matches a single quote byte in the text; this
// test pins that byte count and its GBK spelling.
TEST(TextBetween, PlaceholderIsTheFiveGbkBytes) {
  EXPECT_EQ(Text(QUOTE_PLACEHOLDER), gbk("#引号"));
  EXPECT_EQ(Text(QUOTE_PLACEHOLDER).length(), 5);
}

}  // namespace
}  // namespace sonivo
