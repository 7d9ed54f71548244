/*
 * Table-driven checks that decode_html_references turns the five named references and decimal or
 * hex numeric references into GBK bytes. Anything it cannot decode stays byte for byte as written:
 * a missing semicolon, an unknown name, bad digits, U+0000, a surrogate, a value past 0x10FFFF, a
 * character GBK lacks, or a body longer than the window. A separate test feeds a long run of
 * ampersands to check that the bounded window keeps the work small.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseNames.h"
#include "text/Gbk.h"
#include "text/HtmlReferences.h"

namespace sonivo {
namespace {

// One row: `written` is the decoder's input and `decoded` the exact result expected; `what` serves
// only to report the row.
struct ReferenceCase {
  std::string what;
  Text written;
  Text decoded;
};

// A failure names the case by what it is about, not by its bytes.
void PrintTo(const ReferenceCase& c, std::ostream* out) {
  *out << c.what;
}

// Traces: "&amp;amp;" finds ";" three bytes after the first "&", so the body is "amp"; scanning
// resumes after that semicolon and copies "amp;" plainly, giving "&amp;". In the long-body row the
// window after "&" is 33 bytes of "#" and zeros with no ";", so the "&" stays.
std::vector<ReferenceCase> reference_cases() {
  return {
      {.what = "an audio address from an attribute",
       .written = Text("http://a.b/s.mp3?sig=ab12&amp;t=9"),
       .decoded = Text("http://a.b/s.mp3?sig=ab12&t=9")},
      {.what = "the named ones",
       .written = Text("&amp;&lt;&gt;&quot;&apos;"),
       .decoded = Text("&<>\"'")},
      {.what = "decimal", .written = Text("&#39;&#38;&#65;"), .decoded = Text("'&A")},
      {.what = "hexadecimal, either case",
       .written = Text("&#x41;&#X42;&#x6a;"),
       .decoded = Text("ABj")},
      {.what = "leading zeros", .written = Text("&#x0026;&#00039;"), .decoded = Text("&'")},
      {.what = "a Chinese character", .written = Text("&#x6B4C;&#27468;"), .decoded = gbk("歌歌")},
      {.what = "decoded once, not twice", .written = Text("&amp;amp;"), .decoded = Text("&amp;")},
      {.what = "plain ampersands stay", .written = Text("a&b & c&"), .decoded = Text("a&b & c&")},
      {.what = "no semicolon", .written = Text("&amp t=1&#39"), .decoded = Text("&amp t=1&#39")},
      {.what = "unknown name",
       .written = Text("&copy;&AMP;&nbsp;"),
       .decoded = Text("&copy;&AMP;&nbsp;")},
      {.what = "no digits",
       .written = Text("&#;&#x;&#xg;&#1a;"),
       .decoded = Text("&#;&#x;&#xg;&#1a;")},
      {.what = "U+0000 would end the text", .written = Text("a&#0;b"), .decoded = Text("a&#0;b")},
      {.what = "a surrogate", .written = Text("&#xD800;"), .decoded = Text("&#xD800;")},
      {.what = "beyond the last code point",
       .written = Text("&#x110000;&#99999999999999999999;"),
       .decoded = Text("&#x110000;&#99999999999999999999;")},
      {.what = "a character GBK lacks", .written = Text("&#x1F600;"), .decoded = Text("&#x1F600;")},
      {.what = "a body too long to be a reference",
       .written = Text("&#" + std::string(40, '0') + "65;"),
       .decoded = Text("&#" + std::string(40, '0') + "65;")},
      {.what = "GBK characters around it", .written = gbk("歌&amp;曲"), .decoded = gbk("歌&曲")},
      {.what = "empty", .written = Text(), .decoded = Text()},
  };
}

class DecodeHtmlReferencesCase : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(DecodeHtmlReferencesCase, DecodesWhatABrowserDecodes) {
  EXPECT_EQ(decode_html_references(GetParam().written), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(DecodeHtmlReferences, DecodeHtmlReferencesCase,
                         ::testing::ValuesIn(reference_cases()), testing::NamedByWhat());

// Many ampersands and no semicolon: each is looked at once, over a short window.
TEST(DecodeHtmlReferences, ManyAmpersandsStayAsTheyAre) {
  // 1 << 20 ampersands: each one only scans a window of at most 33 bytes for ";", so the work
  // grows with the length rather than with its square.
  const Text many(std::string(1 << 20, '&'));
  EXPECT_EQ(decode_html_references(many), many);
}

}  // namespace
}  // namespace sonivo
