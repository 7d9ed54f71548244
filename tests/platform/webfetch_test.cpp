// The movie-request fetcher against a loopback server, driven by a poll() loop standing in
// for the program's event loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/webfetch/WebFetch.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/PlainServer.h"
#include "tests/support/PollLoop.h"

namespace sonivo::webfetch {
namespace {

using sonivo::testing::Answer;
using sonivo::testing::PlainServer;
using sonivo::testing::PollLoop;
using sonivo::testing::redirect_to;
using sonivo::testing::SeenRequest;
using sonivo::testing::ServerSetup;

const std::string SOUND(100000, 'x');

// The answers the fetcher meets, on a server that keeps connections as web servers do.
class WebFetch : public ::testing::Test {
 protected:
  WebFetch() {
    server.answer("/sound.mp3", {SOUND, "audio/mpeg"});
    server.answer("/missing", {"gone", "text/plain", 404});
    server.answer("/to-file", redirect_to("file:///etc/passwd"));
    server.answer("/to-sound", redirect_to("/sound.mp3"));
    server.answer("/policy-none", Answer("<cross-domain-policy/>", "text/xml")
                                      .with_header("X-Permitted-Cross-Domain-Policies", "none"));
    server.answer("/headers", {"ok"});
    server.answer("/vars", {"posted"});
  }

  PlainServer server{ServerSetup{.keep_alive = true}};
};

struct Fetch {
  std::optional<WebAnswer> answer;
  int calls = 0;
};

std::optional<WebAnswer> fetch(const WebRequest& request) {
  PollLoop loop;
  WebFetcher fetcher(loop);
  Fetch result;
  const int id = fetcher.start(request, [&result](WebAnswer answer) {
    result.answer = std::move(answer);
    ++result.calls;
  });
  EXPECT_NE(id, 0);
  EXPECT_TRUE(loop.run(fetcher, [&] { return result.calls > 0; }));
  EXPECT_EQ(result.calls, 1);
  EXPECT_EQ(fetcher.running(), 0u);
  return result.answer;
}

TEST_F(WebFetch, OnlyHttpAndHttpsAreFetched) {
  PollLoop loop;
  WebFetcher fetcher(loop);
  for (const char* url : {"file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1/a",
                          "gopher://127.0.0.1/", "data:text/plain,x", "/relative", ""}) {
    SCOPED_TRACE(url);
    WebRequest request;
    request.url = url;
    EXPECT_EQ(fetcher.start(request, [](WebAnswer) { ADD_FAILURE(); }), 0);
  }
  EXPECT_TRUE(is_web_address("HTTPS://example.invalid/"));
  EXPECT_FALSE(is_web_address("httpx://example.invalid/"));
}

TEST_F(WebFetch, OnlyGetHeadAndPostAreSent) {
  PollLoop loop;
  WebFetcher fetcher(loop);
  for (const char* method : {"PUT", "DELETE", "OPTIONS", "CONNECT", "get", ""}) {
    SCOPED_TRACE(method);
    WebRequest request;
    request.url = server.url("/headers");
    request.method = method;
    EXPECT_EQ(fetcher.start(request, [](WebAnswer) { ADD_FAILURE(); }), 0);
  }
  for (const char* method : {"PUT", "DELETE", "OPTIONS", "CONNECT", "get"}) {
    EXPECT_EQ(server.count(method, "/headers"), 0) << method;
  }
}

TEST_F(WebFetch, AGetBringsTheWholeBodyWithStatusAndTypeAndNoBrowserHeaders) {
  WebRequest request;
  request.url = server.url("/sound.mp3");
  const std::optional<WebAnswer> answer = fetch(request);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->transferred);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->content_type, "audio/mpeg");
  EXPECT_EQ(answer->body, SOUND);
  const SeenRequest seen = server.last();
  EXPECT_EQ(seen.header("Accept"), "*/*");
  for (const char* absent : {"Cookie", "Referer", "User-Agent", "Accept-Encoding", "Origin"}) {
    EXPECT_FALSE(seen.has_header(absent)) << absent;
  }
}

TEST_F(WebFetch, AnswersAndRedirectsAsTheyCome) {
  struct Case {
    std::string path;
    bool transferred;
    long status;
    std::size_t body_size;
  };
  const Case cases[] = {
      {.path = "/missing",
       .transferred = true,
       .status = 404,
       .body_size = 4},  // the status is the caller's business
      {.path = "/to-sound", .transferred = true, .status = 200, .body_size = 100000},  // followed
      {.path = "/to-file",
       .transferred = false,
       .status = 302,
       .body_size = 0},  // a redirect to a file is not followed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WebRequest request;
    request.url = server.url(c.path);
    const std::optional<WebAnswer> answer = fetch(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->transferred, c.transferred);
    if (c.transferred) {
      EXPECT_EQ(answer->status, c.status);
    }
    EXPECT_EQ(answer->body.size(), c.body_size);
  }
}

TEST_F(WebFetch, APostCarriesItsBodyAndType) {
  WebRequest request;
  request.method = "POST";
  request.url = server.url("/vars");
  request.body = "a=1&b=%20";
  request.content_type = "application/x-www-form-urlencoded";
  const std::optional<WebAnswer> answer = fetch(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "posted");
  EXPECT_EQ(server.last().body, "a=1&b=%20");
  EXPECT_EQ(server.last().header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(server.last().has_header("Expect"));
}

TEST_F(WebFetch, FirstBytesOnlyEndsTheTransferEarlyAsAWholeAnswer) {
  WebRequest request;
  request.url = server.url("/sound.mp3");
  request.first_bytes_only = 3;
  const std::optional<WebAnswer> answer = fetch(request);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->transferred);
  EXPECT_EQ(answer->body, "xxx");
}

TEST_F(WebFetch, UnreachableAndCancelled) {
  WebRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/a";
  const std::optional<WebAnswer> answer = fetch(request);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->transferred);
  EXPECT_TRUE(answer->body.empty());

  PollLoop loop;
  WebFetcher fetcher(loop);
  bool called = false;
  request.url = server.url("/sound.mp3");
  const int id = fetcher.start(request, [&called](WebAnswer) { called = true; });
  ASSERT_NE(id, 0);
  fetcher.cancel(id);
  EXPECT_EQ(fetcher.running(), 0u);
  // Nothing may arrive any more.
  loop.run(
      fetcher, [] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(called);
}

// The caller's say: a redirect handed back unfollowed, a cap of its own, header lines sent,
// the answer's headers and connected address reported.
TEST_F(WebFetch, RedirectsCapsAndHeadersAsTheCallerAsks) {
  WebRequest unfollowed;
  unfollowed.url = server.url("/to-sound");
  unfollowed.follow_redirects = false;
  std::optional<WebAnswer> answer = fetch(unfollowed);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->transferred);
  EXPECT_EQ(answer->status, 302);
  EXPECT_EQ(answer->location, server.url("/sound.mp3"));
  EXPECT_EQ(answer->connected_address, "127.0.0.1");

  WebRequest capped;
  capped.url = server.url("/sound.mp3");
  capped.max_body_bytes = 99999;
  answer = fetch(capped);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->transferred);
  EXPECT_TRUE(answer->body.empty());

  WebRequest with_lines;
  with_lines.url = server.url("/headers");
  with_lines.header_lines = {"X-Movie: 1"};
  answer = fetch(with_lines);
  ASSERT_TRUE(answer);
  EXPECT_EQ(server.last().header("X-Movie"), "1");

  WebRequest policy;
  policy.url = server.url("/policy-none");
  answer = fetch(policy);
  ASSERT_TRUE(answer);
  const auto header =
      std::find_if(answer->headers.begin(), answer->headers.end(),
                   [](const auto& h) { return h.first == "X-Permitted-Cross-Domain-Policies"; });
  ASSERT_NE(header, answer->headers.end());
  EXPECT_EQ(header->second, "none");
}

// The rule sees the address connected to after name resolution: a name put on the loopback
// server is judged as 127.0.0.1, and refused before anything is sent.
TEST_F(WebFetch, TheConnectRuleJudgesTheResolvedAddress) {
  const std::string port = std::to_string(server.port());
  PollLoop loop;
  WebFetcher fetcher(loop);
  fetcher.set_resolve_list({"sounds.example:" + port + ":127.0.0.1"});
  std::vector<std::string> asked;
  const auto run = [&](bool allow) {
    WebRequest request;
    request.url = "http://sounds.example:" + port + "/headers";
    request.may_connect = [&asked, allow](const std::string& address) {
      asked.push_back(address);
      return allow;
    };
    std::optional<WebAnswer> answer;
    EXPECT_NE(fetcher.start(request, [&answer](WebAnswer a) { answer = std::move(a); }), 0);
    EXPECT_TRUE(loop.run(fetcher, [&] { return answer.has_value(); }));
    return answer.value_or(WebAnswer{});
  };
  const WebAnswer refused = run(false);
  EXPECT_FALSE(refused.transferred);
  EXPECT_TRUE(refused.address_refused);
  EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(server.last().has_header("Host"));  // nothing reached the server

  asked.clear();
  const WebAnswer allowed = run(true);
  EXPECT_TRUE(allowed.transferred);
  EXPECT_FALSE(allowed.address_refused);
  EXPECT_EQ(allowed.connected_address, "127.0.0.1");
  EXPECT_EQ(server.last().header("Host"), "sounds.example:" + port);

  // A kept connection is put to the rule again before it carries another request.
  asked.clear();
  const WebAnswer reused_refused = run(false);
  EXPECT_TRUE(reused_refused.address_refused);
  EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});

  // One refused address of a name taints the answer, even when another one of its
  // addresses is let through.
  fetcher.set_resolve_list({"mixed.example:" + port + ":127.0.0.2,127.0.0.1"});
  WebRequest mixed;
  mixed.url = "http://mixed.example:" + port + "/headers";
  mixed.may_connect = [](const std::string& address) { return address == "127.0.0.1"; };
  std::optional<WebAnswer> answer;
  EXPECT_NE(fetcher.start(mixed, [&answer](WebAnswer a) { answer = std::move(a); }), 0);
  EXPECT_TRUE(loop.run(fetcher, [&] { return answer.has_value(); }));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->address_refused);
  EXPECT_FALSE(answer->transferred);
  EXPECT_TRUE(answer->body.empty());
}

}  // namespace
}  // namespace sonivo::webfetch
