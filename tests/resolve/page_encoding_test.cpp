/*
 * Table-driven checks of the page-encoding helpers. They cover byte-level UTF-8 and GBK validity,
 * the charset a page declares in its Content-Type header or a meta tag, which charset names count
 * as the GBK family, and how page_text_of uses these to choose a conversion. Each table pairs an
 * input with its expected result and prints the input or a label when a case fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/Encoding.h"
#include "resolve/PageEncoding.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

// Validity here is strict: overlong forms, surrogates, code points above U+10FFFF, truncated
// sequences and stray trail bytes are all rejected. The GBK bytes for 中文 fail this check, which is
// what lets page_text_of tell such a page apart from UTF-8.
TEST(PageEncoding, Utf8Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {"中文 ü €", true},
      {"\xF0\x9F\x8E\xB5", true},          // U+1F3B5
      {"\xC0\xAF", false},                 // overlong "/"
      {"\xE0\x80\xAF", false},             // overlong
      {"\xF0\x80\x80\xAF", false},         // overlong in four bytes
      {"\xED\xA0\x80", false},             // a surrogate
      {"\xF4\x90\x80\x80", false},         // beyond U+10FFFF
      {"\xE4\xB8", false},                 // cut short
      {"\x80", false},                     // a lone trail byte
      {"\xD6\xD0\xCE\xC4", false},         // 中文 in GBK
      {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文 in UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

// A lone 0x80 is accepted as a single-byte character, and a trail byte may fall in the ASCII
// range, as with 0x5C. A digit or 0x7F after a lead byte is rejected, as is a lead byte with
// nothing after it and 0xFF.
TEST(PageEncoding, GbkValidity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},          {"ascii", true}, {"\xD6\xD0\xCE\xC4", true},  // 中文
      {"\x80", true},       // the euro sign of code page 936
      {"\xD5\x5C", true},   // a trail byte in the ASCII range
      {"\xD6", false},      // a lead byte cut off
      {"\xD6\x30", false},  // a digit is no trail byte
      {"\xD6\x7F", false}, {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_gbk(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

// The header name must be exactly Content-Type, compared without regard to case, at the start of a
// header line. Blanks around "=" and quotes around the value are dropped, and the result is
// lowercased, so "GBK" gives "gbk". The first meta tag that has a charset counts, but only within
// the first 1024 bytes of the page. A charset declared in the header wins over a meta tag.
TEST(PageEncoding, DeclaredCharset) {
  struct Case {
    std::string what;
    std::string page;
    std::string headers;
    std::string charset;
  };
  // The header text begins with a status line, as a response would. Cases with empty headers show
  // the meta tag being read on its own.
  const std::string status = "HTTP/1.1 200 OK\r\n";
  const std::vector<Case> cases = {
      {.what = "header",
       .page = "",
       .headers = status + "Content-Type: text/html; charset=GBK\r\n\r\n",
       .charset = "gbk"},
      {.what = "header in other case, no blank",
       .page = "",
       .headers = status + "content-type:text/html;CHARSET = 'gb2312'\r\n\r\n",
       .charset = "gb2312"},
      {.what = "a charset in another header is not the page's",
       .page = "",
       .headers = status + "X-Note: charset=gbk\r\nContent-Type: text/html\r\n\r\n",
       .charset = ""},
      {.what = "a header whose name ends in Content-Type is another header",
       .page = "",
       .headers = status + "X-Original-Content-Type: text/html; charset=gbk\r\n"
                           "Content-Type: text/html\r\n\r\n",
       .charset = ""},
      {.what = "meta",
       .page = "<html><meta charset=gb18030>",
       .headers = status,
       .charset = "gb18030"},
      {.what = "meta http-equiv",
       .page = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-gbk\">",
       .headers = status,
       .charset = "x-gbk"},
      {.what = "first meta with a charset",
       .page = "<meta name=a><meta charset=\"gbk\"><meta charset=\"utf-8\">",
       .headers = "",
       .charset = "gbk"},
      {.what = "meta beyond the first 1024 bytes",
       .page = std::string(1100, ' ') + "<meta charset=gbk>",
       .headers = "",
       .charset = ""},
      {.what = "an unclosed meta", .page = "<meta charset=gbk", .headers = "", .charset = "gbk"},
      {.what = "charset without a value", .page = "<meta charset>", .headers = "", .charset = ""},
      {.what = "header before meta",
       .page = "<meta charset=gbk>",
       .headers = status + "Content-Type: text/html; charset=utf-8\r\n\r\n",
       .charset = "utf-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(declared_charset(Text(c.page), Text(c.headers)).str(), c.charset) << c.what;
  }
}

TEST(PageEncoding, GbkFamily) {
  // Names match without regard to case.
  for (const char* name : {"gbk", "GB2312", "gb18030", "x-gbk", "csGB2312", "cp936"}) {
    EXPECT_TRUE(is_gbk_family_charset(Text(name))) << name;
  }
  // "gbk2" fails, so a name that merely starts with a family name is not a member.
  for (const char* name : {"", "utf-8", "big5", "gbk2", "iso-8859-1"}) {
    EXPECT_FALSE(is_gbk_family_charset(Text(name))) << name;
  }
}

// Nothing declared: valid UTF-8 is converted to GBK, valid GBK is kept as it is, and bytes that
// are neither still go through the UTF-8 conversion. A declared GBK-family charset keeps the bytes
// unchanged.
TEST(PageEncoding, PageText) {
  const Text utf8_page("<p>中文</p>");
  EXPECT_EQ(page_text_of(utf8_page, Text()), utf8_to_gbk(utf8_page));
  EXPECT_EQ(page_text_of(utf8_page, Text()), gbk("<p>中文</p>"));
  const Text gbk_page = gbk("<p>中文</p>");
  EXPECT_EQ(page_text_of(gbk_page, Text()), gbk_page);
  // Neither UTF-8 nor GBK: converted from UTF-8 as before.
  const Text broken("<p>\xFF\xFE</p>");
  EXPECT_EQ(page_text_of(broken, Text()), utf8_to_gbk(broken));
  // Declared GBK is taken as it is, even where its bytes are not all well-formed.
  EXPECT_EQ(page_text_of(broken, Text("Content-Type: text/html; charset=gbk\r\n")), broken);
}

}  // namespace
}  // namespace sonivo
