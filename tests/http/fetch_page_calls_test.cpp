// What fetch_page passes to the internet layer, in which order, recorded call by call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "http/FetchPage.h"
#include "tests/http/RecordingInet.h"
#include "tests/support/RecordingWindowServices.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

using ::testing::ElementsAre;
using testing::RecordingInet;
using testing::RecordingWindowServices;

// Raw response headers as the recording layer hands them back; the first test expects them in
// response_headers byte for byte.
const std::string OK_HEADERS = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";

// Expected header block when the caller gives no headers, post data or cookies: the default accept
// line, a Referer naming the prepared address itself, and the language line, with no blank line
// after it.
std::string default_block(const std::string& prepared) {
  return std::string(DEFAULT_ACCEPT_LINE) + "Referer: " + prepared + "\r\n" +
         "Accept-Language: zh-cn\r\n";
}

// The pump of the window services is logged into the same call list as the inet calls, so one list
// shows where each pump falls between the reads.
class FetchPageCalls : public ::testing::Test {
 protected:
  FetchPageCalls() {
    windows.on_pump = [this] { layer.calls.push_back("pump"); };
  }
  RecordingWindowServices windows;
  RecordingInet layer;
};

TEST_F(FetchPageCalls, DefaultFetchPassesExactlyTheFixedArgumentsInOrder) {
  layer.body = "hello";
  layer.raw_headers = OK_HEADERS;
  Text response_headers;
  Bytes body =
      fetch_page(Text("http://a.b/c?d"), 0, Text(), Text(), Text(), Text(), 0, &response_headers);

  EXPECT_EQ(body.data(), "hello");
  EXPECT_EQ(response_headers.str(), OK_HEADERS);
  // A pump comes before each read. The second read comes back empty and ends the body. The raw
  // headers are then queried, and the three handles close in reverse of their opening, the request
  // first.
  EXPECT_THAT(layer.calls,
              ElementsAre("open", "connect", "open_request", "send", "pump", "read", "pump", "read",
                          "query", "close 33", "close 22", "close 11"));
  ASSERT_EQ(layer.opens.size(), 1u);
  EXPECT_EQ(layer.opens[0].agent, std::string(FETCH_USER_AGENT));
  EXPECT_EQ(layer.opens[0].access_type, INTERNET_OPEN_TYPE_DIRECT);
  EXPECT_EQ(layer.opens[0].proxy, std::nullopt);
  EXPECT_EQ(layer.opens[0].bypass, std::nullopt);
  EXPECT_EQ(layer.opens[0].flags, 0u);

  ASSERT_EQ(layer.connects.size(), 1u);
  const testing::ConnectCall& connect = layer.connects[0];
  EXPECT_EQ(connect.internet, RecordingInet::INTERNET);
  EXPECT_EQ(connect.server, "a.b");
  EXPECT_EQ(connect.port, 80);
  EXPECT_FALSE(connect.user);
  EXPECT_FALSE(connect.password);
  EXPECT_EQ(connect.service, INTERNET_SERVICE_HTTP);
  EXPECT_EQ(connect.flags, 0u);

  ASSERT_EQ(layer.requests.size(), 1u);
  const testing::OpenRequestCall& request = layer.requests[0];
  EXPECT_EQ(request.connection, RecordingInet::CONNECTION);
  EXPECT_EQ(request.verb, "GET");
  EXPECT_EQ(request.object_name, "/c?d");
  EXPECT_EQ(request.version, "HTTP/1.1");
  EXPECT_FALSE(request.referrer);
  EXPECT_FALSE(request.accept_types);
  EXPECT_EQ(request.flags, INTERNET_FLAG_RELOAD);

  ASSERT_EQ(layer.sends.size(), 1u);
  const testing::SendCall& send = layer.sends[0];
  EXPECT_EQ(send.request, RecordingInet::REQUEST);
  EXPECT_EQ(send.headers, default_block("http://a.b/c?d"));
  // The length is a fixed 220 plus the prepared address: 14 bytes here, so 234. It grows one for
  // one with the address.
  EXPECT_EQ(send.headers_length, 220u + std::string("http://a.b/c?d").size());
  EXPECT_EQ(send.body, std::nullopt);
  EXPECT_EQ(send.body_length, 0u);

  // A five-byte body still takes two reads of 1024: one brings the bytes and the next comes back
  // empty.
  EXPECT_THAT(layer.read_sizes, ElementsAre(1024u, 1024u));
  ASSERT_EQ(layer.queries.size(), 1u);
  EXPECT_EQ(layer.queries[0].info_level, HTTP_QUERY_RAW_HEADERS_CRLF);
  EXPECT_EQ(layer.queries[0].length, 2048u);
  EXPECT_FALSE(layer.queries[0].index);
  EXPECT_TRUE(layer.cookies.empty());
}

TEST_F(FetchPageCalls, AbsentMethodAndMethodZeroBothGet) {
  // The method argument defaults to 0 when it is left out.
  fetch_page(Text("a.b"));
  fetch_page(Text("a.b"), 0);
  ASSERT_EQ(layer.requests.size(), 2u);
  EXPECT_EQ(layer.requests[0].verb, "GET");
  EXPECT_EQ(layer.requests[1].verb, "GET");
}

// One address and what the fetch should make of it. The flags default to the plain reload flag, so
// only the secure cases set them.
struct AddressCase {
  const char* address;
  const char* prepared;
  const char* host;
  const char* path;
  InternetPort port;
  std::uint32_t flags = INTERNET_FLAG_RELOAD;
};

// The address as the fetch prepares, splits and sends it.
void expect_prepared_and_split(const AddressCase& c) {
  // The assertions read this fresh recorder, so each case sees only its own calls and none from
  // earlier cases.
  RecordingInet fresh;
  fetch_page(Text(c.address));
  // Names the address in any failure message below.
  SCOPED_TRACE(c.address);
  ASSERT_EQ(fresh.connects.size(), 1u);
  ASSERT_EQ(fresh.requests.size(), 1u);
  ASSERT_EQ(fresh.sends.size(), 1u);
  EXPECT_EQ(fresh.connects[0].server, c.host);
  EXPECT_EQ(fresh.connects[0].port, c.port);
  EXPECT_EQ(fresh.requests[0].object_name, c.path);
  EXPECT_EQ(fresh.requests[0].flags, c.flags);
  EXPECT_EQ(fresh.sends[0].headers, default_block(c.prepared));
}

TEST_F(FetchPageCalls, AddressIsTrimmedAndPreparedBeforeItIsSplit) {
  const AddressCase cases[] = {
      {.address = " a.b/c ", .prepared = "http://a.b/c", .host = "a.b", .path = "/c", .port = 80},
      {.address = "\xA1\xA1"
                  "a.b:81/c\xA1\xA1",
       .prepared = "http://a.b:81/c",
       .host = "a.b",
       .path = "/c",
       .port = 81},
      {.address = "HTTP://a.b/x",
       .prepared = "http://HTTP://a.b/x",
       .host = "http",
       .path = "//HTTP://a.b/x",
       .port = 0},
      {.address = "http://A.B/X",
       .prepared = "http://A.B/X",
       .host = "a.b",
       .path = "/X",
       .port = 80},
  };
  for (const AddressCase& c : cases) {
    expect_prepared_and_split(c);
  }
}

TEST_F(FetchPageCalls, HttpsGoesSecureToPort443UnlessTheAddressNamesAPort) {
  // With no port in the address the secure request goes to 443, and an address with no path asks
  // for "/".
  const AddressCase cases[] = {
      {.address = "https://a.b/x",
       .prepared = "https://a.b/x",
       .host = "a.b",
       .path = "/x",
       .port = 443,
       .flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE},
      {.address = "https://a.b:8443/x",
       .prepared = "https://a.b:8443/x",
       .host = "a.b",
       .path = "/x",
       .port = 8443,
       .flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE},
      {.address = "https://a.b",
       .prepared = "https://a.b",
       .host = "a.b",
       .path = "/",
       .port = 443,
       .flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE},
  };
  for (const AddressCase& c : cases) {
    expect_prepared_and_split(c);
  }
}

// One set of caller inputs with the exact header block and body it should produce; name labels the
// case in test output.
struct BlockCase {
  const char* name;
  int method;
  const char* headers;
  const char* post_data;
  const char* cookies;
  std::string block;
  std::optional<std::string> body;
};

// Lets gtest print a case by its name rather than by its fields.
void PrintTo(const BlockCase& c, std::ostream* out) {
  *out << c.name;
}

class HeaderBlock : public FetchPageCalls, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(HeaderBlock, FollowsTheCallersTextsAndTheVerb) {
  const BlockCase& c = GetParam();
  fetch_page(Text("a.b"), c.method, Text(), Text(c.headers), Text(c.post_data), Text(c.cookies));
  ASSERT_EQ(layer.sends.size(), 1u);
  ASSERT_EQ(layer.requests.size(), 1u);
  // Only method 1 is POST, and these cases use only 0 and 1.
  EXPECT_EQ(layer.requests[0].verb, c.method == 1 ? "POST" : "GET");
  EXPECT_EQ(layer.sends[0].headers, c.block);
  EXPECT_EQ(layer.sends[0].body, c.body);
  EXPECT_EQ(layer.sends[0].body_length, c.body ? c.body->size() : 0u);
}

// Pieces the expected blocks are built from. The Referer names "a.b" as the fetch prepares it.
const std::string REFERER = "Referer: http://a.b\r\n";
const std::string LANGUAGE = "Accept-Language: zh-cn\r\n";
const std::string ACCEPT(DEFAULT_ACCEPT_LINE);
const std::string FORM = "Content-Type: application/x-www-form-urlencoded\r\n";

// The default accept line is dropped whenever "accept:" appears anywhere in the caller's headers,
// in any case, even inside a longer name such as X-Accept. Caller headers with no line end get the
// defaults glued straight on, and a caller's own Referer or Accept-Language drops that default.
// Post data is ignored for GET. A POST body adds the form type and its length. Cookies add a
// Cookie line plus a blank line.
INSTANTIATE_TEST_SUITE_P(
    FetchPageCalls, HeaderBlock,
    ::testing::Values(BlockCase{.name = "LowerCaseAcceptLine",
                                .method = 0,
                                .headers = "accept: text/html\r\n",
                                .post_data = "",
                                .cookies = "",
                                .block = "accept: text/html\r\n" + REFERER + LANGUAGE,
                                .body = std::nullopt},
                      BlockCase{.name = "AcceptInsideALongerName",
                                .method = 0,
                                .headers = "X-Accept: 1\r\n",
                                .post_data = "",
                                .cookies = "",
                                .block = "X-Accept: 1\r\n" + REFERER + LANGUAGE,
                                .body = std::nullopt},
                      BlockCase{.name = "NoLineEnd",
                                .method = 0,
                                .headers = "X-A: 1",
                                .post_data = "",
                                .cookies = "",
                                .block = "X-A: 1" + ACCEPT + REFERER + LANGUAGE,
                                .body = std::nullopt},
                      BlockCase{.name = "OwnRefererAndLanguage",
                                .method = 0,
                                .headers = "referer: r\r\nACCEPT-LANGUAGE: en\r\n",
                                .post_data = "",
                                .cookies = "",
                                .block = "referer: r\r\nACCEPT-LANGUAGE: en\r\n" + ACCEPT,
                                .body = std::nullopt},
                      BlockCase{.name = "GetWithCookies",
                                .method = 0,
                                .headers = "",
                                .post_data = "ignored=1",
                                .cookies = "a=1",
                                .block = ACCEPT + REFERER + LANGUAGE + "Cookie: a=1\r\n\r\n",
                                .body = std::nullopt},
                      BlockCase{
                          .name = "PostWithABody",
                          .method = 1,
                          .headers = "",
                          .post_data = "a=1&b=2",
                          .cookies = "",
                          .block = ACCEPT + REFERER + LANGUAGE + FORM + "Content-Length: 7\r\n",
                          .body = "a=1&b=2"},
                      BlockCase{.name = "PostWithABodyAndCookies",
                                .method = 1,
                                .headers = "",
                                .post_data = "a=1&b=2",
                                .cookies = "c=3",
                                .block = ACCEPT + REFERER + LANGUAGE + FORM +
                                         "Content-Length: 7\r\nCookie: c=3\r\n\r\n",
                                .body = "a=1&b=2"},
                      BlockCase{.name = "PostWithoutABody",
                                .method = 1,
                                .headers = "",
                                .post_data = "",
                                .cookies = "",
                                .block = ACCEPT + REFERER + LANGUAGE,
                                .body = std::nullopt}),
    [](const ::testing::TestParamInfo<BlockCase>& param_info) { return param_info.param.name; });

// A proxy made only of the blank bytes counts as none. Any other text is passed untrimmed after
// "http=", leading space included, with an empty bypass list.
TEST_F(FetchPageCalls, BlanksOnlyProxyIsDirectAndAnyOtherIsPassedAsItCame) {
  fetch_page(Text("a.b"), 0, Text(" \xA1\xA1 "));
  fetch_page(Text("a.b"), 0, Text(" 10.0.0.1:8080"));
  ASSERT_EQ(layer.opens.size(), 2u);
  EXPECT_EQ(layer.opens[0].access_type, INTERNET_OPEN_TYPE_DIRECT);
  EXPECT_EQ(layer.opens[0].proxy, std::nullopt);
  EXPECT_EQ(layer.opens[1].access_type, INTERNET_OPEN_TYPE_PROXY);
  EXPECT_EQ(layer.opens[1].proxy, std::string("http= 10.0.0.1:8080"));
  EXPECT_EQ(layer.opens[1].bypass, std::string(""));  // an empty list, not none
  EXPECT_EQ(layer.opens[1].agent, std::string(FETCH_USER_AGENT));
}

TEST_F(FetchPageCalls, RefusedMethodShowsTheNoticeOwnedByOurWindowAndSendsNothing) {
  // Windows are given as id, flag and owning process. The notice goes to 103, the first window
  // whose flag is true and which our process owns: 101 belongs to another process and 102 has a
  // false flag. 104 also qualifies, but it comes after 103 and is not used.
  const auto ours = static_cast<uint32_t>(getpid());
  windows.windows = {
      {101, true, ours + 1}, {102, false, ours}, {103, true, ours}, {104, true, ours}};
  // Both 2 and -1 are refused, and each shows one notice, hence two boxes.
  for (int method : {2, -1}) {
    Text response_headers("untouched");
    Bytes body = fetch_page(Text("http://a.b/"), method, Text(), Text(), Text(), Text(), 0,
                            &response_headers);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(response_headers, Text("untouched"));
  }
  // The method is checked before any inet call is made.
  EXPECT_TRUE(layer.calls.empty());
  ASSERT_EQ(windows.message_boxes.size(), 2u);
  const testing::RecordedMessageBox& notice = windows.message_boxes[0];
  EXPECT_EQ(notice.text, gbk("【网页_访问】命令的第二个【访问方式】参数有误,请返回修改"));
  EXPECT_EQ(notice.title, gbk("友情提醒"));
  EXPECT_EQ(notice.flags, MB_ICONINFORMATION);
  EXPECT_EQ(notice.owner, 103u);
}

TEST_F(FetchPageCalls, HandleFailuresCloseWhatWasOpenedInReverseAndLeaveHeadersAlone) {
  struct Case {
    bool open, connect, request;
    std::vector<std::string> calls;
  };
  // Each case fails one step. Only the handles already opened are closed, newest first, and
  // nothing after the failing step is called.
  const Case cases[] = {
      {.open = true, .connect = false, .request = false, .calls = {"open"}},
      {.open = false, .connect = true, .request = false, .calls = {"open", "connect", "close 11"}},
      {.open = false,
       .connect = false,
       .request = true,
       .calls = {"open", "connect", "open_request", "close 22", "close 11"}},
  };
  for (const Case& c : cases) {
    RecordingInet fresh;
    fresh.fail_open = c.open;
    fresh.fail_connect = c.connect;
    fresh.fail_open_request = c.request;
    // The body is set so that any read would return it; the empty result shows that none took
    // place.
    fresh.body = "never read";
    Text response_headers("untouched");
    Bytes body = fetch_page(Text("a.b"), 0, Text(), Text(), Text(), Text(), 0, &response_headers);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(response_headers, Text("untouched"));
    EXPECT_EQ(fresh.calls, c.calls);
  }
}

TEST_F(FetchPageCalls, SetCookieLinesGoToTheStoreAsCut) {
  // Markers match in any case, so both "Set-Cookie" and "set-cookie" lines are taken. So is
  // "X-Set-Cookie", whose line is still cut at a fixed 12 bytes.
  layer.raw_headers =
      "HTTP/1.1 200 OK\r\nSet-Cookie: sid=42; path=/\r\nset-cookie: flag\r\n"
      "X-Set-Cookie: q=1\r\nContent-Length: 0\r\n\r\n";
  fetch_page(Text("http://Host.Example:81/x"));
  ASSERT_EQ(layer.cookies.size(), 3u);
  // The cookie URL keeps only the scheme and the lowered host, dropping port 81 and the path.
  EXPECT_EQ(layer.cookies[0].url, "http://host.example");
  EXPECT_EQ(layer.cookies[0].name, "sid");
  EXPECT_EQ(layer.cookies[0].data, "42; path=/");
  EXPECT_EQ(layer.cookies[1].url, "http://host.example");
  // A line with no "=" gives an empty name, and all of its text becomes the data.
  EXPECT_EQ(layer.cookies[1].name, "");
  EXPECT_EQ(layer.cookies[1].data, "flag");
  // The first 12 bytes of the line go, wherever the marker stood.
  EXPECT_EQ(layer.cookies[2].name, ": q");
  EXPECT_EQ(layer.cookies[2].data, "1");
  // Cookies are stored after the handles are closed.
  EXPECT_EQ(layer.calls[layer.calls.size() - 4], "close 11");
}

TEST_F(FetchPageCalls, FailedHeaderQueryLeavesTheSpacesAndStoresNoCookie) {
  // The 2100 extra bytes push the raw headers past the 2048-byte query buffer, so the query fails.
  layer.raw_headers =
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=b\r\n" + std::string(2100, 'x') + "\r\n\r\n";
  Text response_headers;
  fetch_page(Text("a.b"), 0, Text(), Text(), Text(), Text(), 0, &response_headers);
  // On a failed query the buffer comes back as it was prefilled, all spaces. Cookies are taken
  // only from a successful query.
  EXPECT_EQ(response_headers.str(), std::string(2048, ' '));
  EXPECT_TRUE(layer.cookies.empty());
}

// 1 and 2 turn the body into GBK, only as far as its first zero byte; every other number
// leaves it as it came.
struct ConversionCase {
  const char* name;
  int conversion;
  std::string body;
  std::string expected;
};

void PrintTo(const ConversionCase& c, std::ostream* out) {
  *out << c.name;
}

class BodyConversion : public FetchPageCalls,
                       public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(BodyConversion, TurnsTheBodyIntoGbkOnlyForOneAndTwo) {
  const ConversionCase& c = GetParam();
  layer.body = c.body;
  // The seventh argument picks the conversion; the header output is not asked for.
  Bytes body = fetch_page(Text("a.b"), 0, Text(), Text(), Text(), Text(), c.conversion);
  EXPECT_EQ(body.data(), c.expected) << "conversion " << c.conversion;
}

INSTANTIATE_TEST_SUITE_P(
    FetchPageCalls, BodyConversion,
    ::testing::Values(ConversionCase{.name = "OneFromUtf8",
                                     .conversion = 1,
                                     .body = "\xE4\xB8\x8B\xE8\xBD\xBD",
                                     .expected = gbk("下载").str()},
                      ConversionCase{.name = "TwoFromBig5",
                                     .conversion = 2,
                                     .body = "\xA4\xA4\xA4\xE5",
                                     .expected = gbk("中文").str()},
                      ConversionCase{.name = "ZeroLeavesTheBody",
                                     .conversion = 0,
                                     .body = "\xE4\xB8\x8B",
                                     .expected = "\xE4\xB8\x8B"},
                      ConversionCase{.name = "ThreeLeavesTheBody",
                                     .conversion = 3,
                                     .body = "\xE4\xB8\x8B",
                                     .expected = "\xE4\xB8\x8B"},
                      ConversionCase{.name = "OneStopsAtAZeroByte",
                                     .conversion = 1,
                                     .body = std::string("ab\0cd", 5),
                                     .expected = "ab"},
                      ConversionCase{
                          .name = "OneOfAnEmptyBody", .conversion = 1, .body = "", .expected = ""},
                      ConversionCase{.name = "ZeroKeepsAZeroByte",
                                     .conversion = 0,
                                     .body = std::string("ab\0cd", 5),
                                     .expected = std::string("ab\0cd", 5)}),
    [](const ::testing::TestParamInfo<ConversionCase>& param_info) {
      return param_info.param.name;
    });

TEST_F(FetchPageCalls, BodyStopsAtTheLimitWithWhatWasRead) {
  // With a limit of 3000 against a 5000-byte body, the first two reads bring 2048 and the third
  // reaches 3000. No fourth read follows, and the result is cut to 3000.
  set_fetch_body_limit(3000);
  layer.body = std::string(5000, 'b');
  Bytes body = fetch_page(Text("a.b"));
  // Resetting right after the fetch keeps the small limit out of later tests. Passing 0 restores
  // the default, 256 MiB as checked below.
  set_fetch_body_limit(0);
  EXPECT_EQ(body.size(), 3000u);
  EXPECT_EQ(layer.read_sizes.size(), 3u);
  EXPECT_EQ(fetch_body_limit(), FETCH_BODY_LIMIT);
  EXPECT_EQ(FETCH_BODY_LIMIT, 256u * 1024 * 1024);
}

}  // namespace
}  // namespace sonivo
