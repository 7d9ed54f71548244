// fetch_page over the real internet layer against servers on 127.0.0.1 that keep the
// bytes they received.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "http/FetchPage.h"
#include "platform/inet/CookieStore.h"
#include "platform/inet/CurlInet.h"
#include "tests/support/FaultServer.h"
#include "tests/support/RecordingWindowServices.h"

namespace sonivo {
namespace {

using testing::Answer;
using testing::Delivery;
using testing::Fault;
using testing::FaultServer;
using testing::RecordedRequest;

// The same expected default block as in the call-recording tests, here compared with what a server
// received.
std::string default_block(const std::string& prepared) {
  return std::string(DEFAULT_ACCEPT_LINE) + "Referer: " + prepared + "\r\n" +
         "Accept-Language: zh-cn\r\n";
}

// The cookie store is process-wide, so it is emptied before and after each test to keep one test's
// cookies out of the next.
class FetchPageOnTheWire : public ::testing::Test {
 protected:
  FetchPageOnTheWire() { cookie_store().clear(); }
  ~FetchPageOnTheWire() override { cookie_store().clear(); }

  // Wraps fetch_page with std::string arguments and returns the body as a string. The conversion
  // stays 0, so the body comes back as the server sent it.
  static std::string fetch(const std::string& url, int method = 0, const std::string& proxy = "",
                           const std::string& headers = "", const std::string& post_data = "",
                           const std::string& cookies = "", Text* response_headers = nullptr) {
    return fetch_page(Text(url), method, Text(proxy), Text(headers), Text(post_data), Text(cookies),
                      0, response_headers)
        .data();
  }

  testing::RecordingWindowServices windows;
  // The first pair holds the time-outs; the receive time-out test shortens the second to 300. No
  // certificate file is given here.
  CurlInet layer{InetSettings{{5000, 5000}, "", 10}};
  // Installs this layer for the fixture's lifetime, so every fetch in a test goes over it.
  testing::ScopedSeam<Inet*> installed{install_inet, &layer};
};

TEST_F(FetchPageOnTheWire, DefaultRequestCarriesExactlyTheFixedHeaderBlock) {
  FaultServer server;
  server.answer("/p", Answer("the page"));
  Text response_headers;
  std::string body = fetch(server.url("/p?q=1"), 0, "", "", "", "", &response_headers);

  EXPECT_EQ(body, "the page");
  ASSERT_EQ(server.requests().size(), 1u);
  const RecordedRequest request = server.requests()[0];
  // The whole head is fixed: the request line, Host, User-Agent, the default block and the closing
  // blank line, with no header added by the transport.
  EXPECT_EQ(request.head, "GET /p?q=1 HTTP/1.1\r\nHost: " + server.host() +
                              "\r\nUser-Agent: " + std::string(FETCH_USER_AGENT) + "\r\n" +
                              default_block(server.url("/p?q=1")) + "\r\n");
  EXPECT_TRUE(request.body.empty());
  EXPECT_EQ(response_headers.str(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n\r\n");
}

TEST_F(FetchPageOnTheWire, TrimmedAddressWithoutSchemeGetsHttpAndItsReferer) {
  FaultServer server;
  server.answer("/c", Answer("ok"));
  EXPECT_EQ(fetch(" " + server.host() + "/c "), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].request_line(), "GET /c HTTP/1.1");
  EXPECT_EQ(server.requests()[0].header("Referer"), server.url("/c"));
}

TEST_F(FetchPageOnTheWire, CallersHeadersShapeTheBlockThatArrives) {
  FaultServer server;
  for (const char* path : {"/a", "/b", "/c", "/d"}) {
    server.answer(path, Answer("ok"));
  }
  // The default accept line without its closing line end, to compare with a header value as the
  // server parses it.
  const std::string accept(DEFAULT_ACCEPT_LINE.substr(0, DEFAULT_ACCEPT_LINE.size() - 2));
  fetch(server.url("/a"), 0, "", "accept: text/html\r\n");
  fetch(server.url("/b"), 0, "", "X-Accept: 1\r\n");
  fetch(server.url("/c"), 0, "", "X-A: 1");
  fetch(server.url("/d"), 0, "", "", "", "a=1");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].header("Accept"), "text/html");
  EXPECT_EQ(requests[0].head.find("image/gif"), std::string::npos);
  EXPECT_FALSE(requests[1].has_header("Accept"));  // not even a transport default
  EXPECT_EQ(requests[1].header("X-Accept"), "1");
  // Caller headers with no line end get the accept line appended straight on. The server reads it
  // all as part of the X-A value and sees no Accept header.
  EXPECT_EQ(requests[2].header("X-A"), "1" + accept);
  EXPECT_FALSE(requests[2].has_header("Accept"));
  EXPECT_EQ(requests[3].header("Cookie"), "a=1");
  // The Cookie line comes last, after the language line, and its extra line end closes the head.
  EXPECT_TRUE(requests[3].head.ends_with("Accept-Language: zh-cn\r\nCookie: a=1\r\n\r\n"));
}

TEST_F(FetchPageOnTheWire, PostCarriesTheFormBodyAndItsLength) {
  FaultServer server;
  server.answer("/f", Answer("posted"));
  server.answer("/g", Answer("posted"));
  EXPECT_EQ(fetch(server.url("/f"), 1, "", "", "a=1&b=2"), "posted");
  EXPECT_EQ(fetch(server.url("/g"), 1), "posted");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].request_line(), "POST /f HTTP/1.1");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("Content-Length"), "7");
  EXPECT_EQ(requests[0].body, "a=1&b=2");
  // No Expect header is sent, so the form body goes out with the head.
  EXPECT_FALSE(requests[0].has_header("Expect"));
  EXPECT_EQ(requests[1].request_line(), "POST /g HTTP/1.1");
  // With no post data there is no form type.
  EXPECT_FALSE(requests[1].has_header("Content-Type"));
  // The transport states the empty body's length, as a POST without a body needs.
  EXPECT_EQ(requests[1].header("Content-Length"), "0");
  EXPECT_TRUE(requests[1].body.empty());
}

TEST_F(FetchPageOnTheWire, BlanksOnlyProxyConnectsDirect) {
  FaultServer server;
  server.answer("/x", Answer("direct"));
  EXPECT_EQ(fetch(server.url("/x"), 0, "  \xA1\xA1"), "direct");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].request_line(), "GET /x HTTP/1.1");
}

TEST_F(FetchPageOnTheWire, ProxyReceivesTheRequestForTheTarget) {
  FaultServer target;
  FaultServer proxy;
  target.answer("/x", Answer("from the target"));
  proxy.answer("/x", Answer("from the proxy"));
  // Through a proxy the request line carries the full target address and Host names the target.
  // The target itself receives nothing.
  EXPECT_EQ(fetch(target.url("/x?y=1"), 0, proxy.host()), "from the proxy");
  EXPECT_TRUE(target.requests().empty());
  ASSERT_EQ(proxy.requests().size(), 1u);
  const RecordedRequest request = proxy.requests()[0];
  EXPECT_EQ(request.request_line(), "GET " + target.url("/x?y=1") + " HTTP/1.1");
  EXPECT_EQ(request.header("Host"), target.host());
  EXPECT_EQ(request.header("Referer"), target.url("/x?y=1"));
  EXPECT_EQ(request.header("User-Agent"), FETCH_USER_AGENT);
}

TEST_F(FetchPageOnTheWire, CookiesSetByAnAnswerAreSentWithTheNextFetch) {
  FaultServer server;
  server.answer("/login", Answer("welcome")
                              .with_header("Set-Cookie", "sid=42; path=/")
                              .with_header("Set-Cookie", "flag")
                              .with_header("Set-Cookie", "safe=3; secure"));
  server.answer("/later/page", Answer("again"));
  server.answer("/mine", Answer("again"));
  EXPECT_EQ(fetch(server.url("/login")), "welcome");
  // Three Set-Cookie lines give three stored cookies, and the stored domain is the host alone,
  // without the port.
  ASSERT_EQ(cookie_store().cookies().size(), 3u);
  EXPECT_EQ(cookie_store().cookies()[0].name, "sid");
  EXPECT_EQ(cookie_store().cookies()[0].value, "42");
  EXPECT_EQ(cookie_store().cookies()[0].path, "/");
  EXPECT_EQ(cookie_store().cookies()[0].domain, "127.0.0.1");
  EXPECT_EQ(cookie_store().cookies()[1].name, "");
  EXPECT_EQ(cookie_store().cookies()[1].value, "flag");
  EXPECT_TRUE(cookie_store().cookies()[2].secure);

  EXPECT_EQ(fetch(server.url("/later/page")), "again");
  EXPECT_EQ(fetch(server.url("/mine"), 0, "", "", "", "a=1"), "again");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].has_header("Cookie"));
  EXPECT_EQ(requests[1].header("Cookie"), "sid=42; flag");       // the secure one never in clear
  EXPECT_EQ(requests[2].header("Cookie"), "a=1; sid=42; flag");  // one line, caller's first
}

TEST_F(FetchPageOnTheWire, ErrorStatusReturnsItsBody) {
  FaultServer server;
  server.answer("/gone", Answer("no such page", "text/plain", 404));
  Text response_headers;
  // An error status still returns its body, and the headers are those of the error answer.
  EXPECT_EQ(fetch(server.url("/gone"), 0, "", "", "", "", &response_headers), "no such page");
  EXPECT_TRUE(response_headers.str().starts_with("HTTP/1.1 404 Not Found\r\n"));
}

TEST_F(FetchPageOnTheWire, ConnectionClosedMidBodyReturnsTheBytesSoFar) {
  FaultServer server;
  server.answer(
      "/cut", Answer(std::string(10000, 'p')),
      {.name = "closed after 3000 bytes", .delivery = Delivery::Close, .cut_bytes = 3000});
  // A cut connection is not treated as a failure: the 3000 bytes that arrived are returned.
  EXPECT_EQ(fetch(server.url("/cut")), std::string(3000, 'p'));
}

TEST_F(FetchPageOnTheWire, GetFollowsRedirectsAndPostKeepsTheAnswer) {
  FaultServer server;
  server.answer("/old", Answer("moved", "text/plain", 302).with_header("Location", "/new"));
  server.answer("/new", Answer("new place"));
  Text response_headers;
  // The headers are those of the final 200 answer, not of the 302.
  EXPECT_EQ(fetch(server.url("/old"), 0, "", "", "", "", &response_headers), "new place");
  EXPECT_TRUE(response_headers.str().starts_with("HTTP/1.1 200 OK\r\n"));
  // A POST to the same address does not follow the redirect: the 302 body comes back, and the
  // server sees only three requests in all.
  EXPECT_EQ(fetch(server.url("/old"), 1, "", "", "x=1"), "moved");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The follow-up request names the address it came from as its Referer.
  EXPECT_EQ(requests[1].request_line(), "GET /new HTTP/1.1");
  EXPECT_EQ(requests[1].header("Referer"), server.url("/old"));
}

TEST_F(FetchPageOnTheWire, SilentServerEndsWithEmptyBytesAtTheReceiveTimeOut) {
  // A receive time-out of 300 lets a silent server end the fetch quickly. It replaces the
  // fixture's layer for this test only.
  CurlInet impatient(InetSettings{{2000, 300}, "", 10});
  const testing::ScopedSeam impatient_installed(install_inet, &impatient);
  FaultServer server;
  server.answer("/wait", Answer("never sent"), Fault::Silent);
  Text response_headers;
  std::string body = fetch(server.url("/wait"), 0, "", "", "", "", &response_headers);
  // gave_up() of 0 means the server was still waiting when the client closed, so the client's
  // time-out ended the exchange.
  const bool ended_by_client = server.gave_up() == 0;
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(ended_by_client);
  EXPECT_EQ(server.requests().size(), 1u);
  // No headers came back, so the query buffer stays as its prefilled spaces.
  EXPECT_EQ(response_headers.str(), std::string(RAW_HEADER_CAPACITY, ' '));
}

TEST_F(FetchPageOnTheWire, PumpRunsDuringASlowBodyAndANestedFetchCompletesOnItsOwn) {
  const std::string first(1500, 'a');
  const std::string rest(2500, 'z');
  FaultServer slow;
  // Sends the first 1500 bytes and then holds the rest until release() is called from the pump.
  slow.answer("/slow", Answer(first + rest), testing::held_after(1500));
  FaultServer fast;
  fast.answer("/inner", Answer("inner page"));

  int pumps = 0;
  int pumps_mid_body = 0;
  bool inside = false;
  bool rest_let_go = false;
  // nested stays empty until the inner fetch returns, so the inner fetch runs at most once.
  std::string nested;
  windows.on_pump = [&] {
    ++pumps;
    if (inside) {
      return;  // the nested fetch pumps too
    }
    // The server counts a held answer before its first bytes go out: no pump after them
    // can miss it.
    const bool first_sent = slow.holds() > 0;
    if (first_sent && !rest_let_go) {
      ++pumps_mid_body;
    }
    if (first_sent && nested.empty()) {
      inside = true;
      nested = fetch(fast.url("/inner"));
      inside = false;
      rest_let_go = true;
      slow.release();
    }
  };
  // The outer fetch can finish only after a pump has run the inner fetch and released the rest.
  // Its result shows that pumps run during the body and that the nested fetch completes by itself.
  std::string outer = fetch(slow.url("/slow"));

  EXPECT_EQ(outer, first + rest);
  EXPECT_EQ(nested, "inner page");
  // Pumps during the inner fetch count too: the two over the outer's five are its read of the
  // short page and its final read.
  EXPECT_GE(pumps_mid_body, 1);
  // One pump before every read: 4000 bytes take at least four reads and the final one.
  EXPECT_GE(pumps, 5 + 2);
  EXPECT_EQ(fast.requests().size(), 1u);
}

TEST_F(FetchPageOnTheWire, EndlessBodyStopsAtTheLimit) {
  // An endless body is cut at exactly 200000 bytes. The limit is reset right after, so it does not
  // carry into later tests.
  set_fetch_body_limit(200000);
  FaultServer server;
  server.answer("/endless", Answer(std::string(65536, 'e'), ""),
                {.name = "endless", .delivery = Delivery::Endless});
  std::string body = fetch(server.url("/endless"));
  set_fetch_body_limit(0);
  EXPECT_EQ(body, std::string(200000, 'e'));
}

}  // namespace
}  // namespace sonivo
