// One movie's requests through its session, against loopback servers standing in for the
// movie's host (A), a host without a policy file (B) and one whose policy grants the
// movie's host (C). Every server and the movie are on 127.0.0.1, so the private-network
// rule lets everything through here (tests/sandbox/movie_network_test.cpp covers it).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox/MovieSession.h"
#include "tests/sandbox/SessionRun.h"
#include "tests/support/PlainServer.h"

namespace sonivo::sandbox {
namespace {

using testing::Answer;
using testing::mp3_bytes;
using testing::PlainServer;
using testing::policy_granting;
using testing::redirect_to;
using testing::SessionRun;

class MovieSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a.answer("/player.swf", {"FWS\x08 movie", "application/x-shockwave-flash"});
    a.answer("/own.txt", {"own=1"});
    a.answer("/to-b", redirect_to(b.url("/data.txt")));
    b.answer("/data.txt", {"secret=b"});
    b.answer("/json", {"{\"secret\":\"b\"}", "application/json"});
    b.answer("/tone.mp3", {mp3_bytes(), "text/plain"});
    b.answer("/fake.mp3", {"secret=b", "audio/mpeg"});
    b.answer("/pic.png", {"\x89PNG\r\n\x1A\n...", "text/html"});
    b.answer("/to-a", redirect_to(a.url("/own.txt")));
    b.answer("/post", {"posted"});
    c.answer("/crossdomain.xml", {policy_granting("127.0.0.1"), "text/xml"});
    c.answer("/data.txt", {"shared=c"});
    c.answer("/post", {"posted"});
    c.answer("/echo", {"echo"});
    ASSERT_EQ(run.load_movie(a.url("/player.swf")).refusal, Refusal::None);
  }

  static MovieRequest post(const std::string& url) {
    MovieRequest request;
    request.url = url;
    request.method = "POST";
    request.body = "x=1";
    request.content_type = "application/x-www-form-urlencoded";
    return request;
  }

  PlainServer a;
  PlainServer b;
  PlainServer c;
  SessionRun run;
};

TEST_F(MovieSessionTest, TheMoviesOwnLoadSetsItsOriginAndClass) {
  ASSERT_TRUE(run.session().movie());
  EXPECT_EQ(run.session().movie()->origin, *origin_of(a.origin()));
  EXPECT_EQ(run.session().movie()->network, AddressClass::Local);
  // A second load is an ordinary request: it cannot move the movie to another origin.
  EXPECT_EQ(run.load_movie(b.url("/json")).refusal, Refusal::NoGrantToRead);
  EXPECT_EQ(run.session().movie()->origin, *origin_of(a.origin()));

  SessionRun fresh;
  EXPECT_EQ(fresh.get(a.url("/own.txt")).refusal, Refusal::NoMovie);
  // Through a redirect, the movie's origin is where its file came from.
  const Relayed moved = fresh.load_movie(b.url("/to-a"));
  EXPECT_EQ(moved.refusal, Refusal::None);
  ASSERT_TRUE(fresh.session().movie());
  EXPECT_EQ(fresh.session().movie()->origin, *origin_of(a.origin()));
}

TEST_F(MovieSessionTest, WhatAMovieMayReadFromWhere) {
  struct Case {
    std::string url;
    Refusal refusal;
    std::string body;  // what reaches the movie
    std::string method = "GET";
    std::vector<std::string> headers = {};  // the movie's own
  };
  const Case cases[] = {
      {.url = a.url("/own.txt"), .refusal = Refusal::None, .body = "own=1"},
      {.url = b.url("/data.txt"), .refusal = Refusal::NoGrantToRead, .body = ""},
      {.url = b.url("/json"), .refusal = Refusal::NoGrantToRead, .body = ""},
      {.url = b.url("/tone.mp3"), .refusal = Refusal::None, .body = mp3_bytes()},
      {.url = b.url("/fake.mp3"), .refusal = Refusal::NoGrantToRead, .body = ""},
      {.url = b.url("/pic.png"), .refusal = Refusal::None, .body = "\x89PNG\r\n\x1A\n..."},
      {.url = c.url("/data.txt"), .refusal = Refusal::None, .body = "shared=c"},
      // Each hop is its own origin's: A's address that lands on B is B's request...
      {.url = a.url("/to-b"), .refusal = Refusal::NoGrantToRead, .body = ""},
      // ...and B's address that lands on A is A's own.
      {.url = b.url("/to-a"), .refusal = Refusal::None, .body = "own=1"},
      {.url = "file:///etc/passwd", .refusal = Refusal::NotWebAddress, .body = ""},
      {.url = "sonivo-flash://player/fetch?u=x", .refusal = Refusal::NotWebAddress, .body = ""},
      // Only GET, HEAD and POST, whoever the target: not even a granting origin takes
      // another method.
      {.url = a.url("/own.txt"), .refusal = Refusal::None, .body = "", .method = "HEAD"},
      {.url = a.url("/own.txt"), .refusal = Refusal::MethodNotAllowed, .body = "", .method = "PUT"},
      {.url = c.url("/data.txt"),
       .refusal = Refusal::MethodNotAllowed,
       .body = "",
       .method = "DELETE"},
      {.url = a.url("/own.txt"), .refusal = Refusal::MethodNotAllowed, .body = "", .method = "get"},
      // Header lines the movie may not send are left out and the request goes on: with
      // none left, it sends nothing of its own and needs no grant...
      {.url = b.url("/tone.mp3"),
       .refusal = Refusal::None,
       .body = mp3_bytes(),
       .headers = {"Cookie: a=1", "Host: evil.example", "X-A: 1\r\nX-B: 2"}},
      // ...while a line kept still needs one.
      {.url = b.url("/tone.mp3"),
       .refusal = Refusal::NoGrantToSend,
       .body = "",
       .headers = {"Cookie: a=1", "X-Token: 1"}},
      {.url = c.url("/echo"),
       .refusal = Refusal::None,
       .body = "echo",
       .headers = {"Cookie: a=1", "X-Token: 1", "Referer: http://evil.example/"}},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.method + " " + c_.url);
    MovieRequest request;
    request.url = c_.url;
    request.method = c_.method;
    request.header_lines = c_.headers;
    const Relayed relayed = run.relay(request);
    EXPECT_EQ(refusal_name(relayed.refusal), std::string(refusal_name(c_.refusal)));
    EXPECT_EQ(relayed.answer.body, c_.body);
    EXPECT_EQ(relayed.answer.transferred, c_.refusal == Refusal::None);
  }
  EXPECT_EQ(a.count("HEAD", "/own.txt"), 1);
  EXPECT_EQ(b.count("GET", "/tone.mp3"), 2);
  ASSERT_EQ(c.count("GET", "/echo"), 1);
  for (const PlainServer* server : {&a, &b, &c}) {
    for (const testing::SeenRequest& seen : server->requests()) {
      SCOPED_TRACE(seen.path);
      EXPECT_EQ(seen.header("Cookie"), "");
      EXPECT_EQ(seen.header("Referer"), "");
      EXPECT_EQ(seen.header("X-B"), "");
      EXPECT_NE(seen.header("Host"), "evil.example");
      EXPECT_EQ(seen.header("X-Token"), seen.path == "/echo" ? "1" : "");
    }
  }
  for (const char* method : {"PUT", "DELETE", "get"}) {
    EXPECT_EQ(a.count(method, "/own.txt") + c.count(method, "/data.txt"), 0) << method;
  }
  // Each origin's policy was read once for the whole session.
  EXPECT_EQ(b.count("GET", "/crossdomain.xml"), 1);
  EXPECT_EQ(c.count("GET", "/crossdomain.xml"), 1);
  EXPECT_EQ(a.count("GET", "/crossdomain.xml"), 0);
}

TEST_F(MovieSessionTest, NothingIsSentToAnOriginThatDoesNotConsent) {
  EXPECT_EQ(run.relay(post(b.url("/post"))).refusal, Refusal::NoGrantToSend);
  MovieRequest with_header;
  with_header.url = b.url("/data.txt");
  with_header.header_lines = {"X-Token: 1"};
  EXPECT_EQ(run.relay(with_header).refusal, Refusal::NoGrantToSend);
  // A's address redirecting the POST on to B (307 keeps it a POST) stops before B.
  a.answer("/post-to-b", redirect_to(b.url("/post"), 307));
  EXPECT_EQ(run.relay(post(a.url("/post-to-b"))).refusal, Refusal::NoGrantToSend);
  EXPECT_EQ(b.count("POST", "/post"), 0);
  EXPECT_EQ(b.count("GET", "/data.txt"), 0);

  const Relayed granted = run.relay(post(c.url("/post")));
  EXPECT_EQ(granted.refusal, Refusal::None);
  EXPECT_EQ(granted.answer.body, "posted");
  ASSERT_EQ(c.count("POST", "/post"), 1);
  with_header.url = c.url("/echo");
  EXPECT_EQ(run.relay(with_header).refusal, Refusal::None);
  bool header_seen = false;
  for (const testing::SeenRequest& seen : c.requests()) {
    header_seen = header_seen || (seen.path == "/echo" && seen.headers.count("X-Token") == 1);
  }
  EXPECT_TRUE(header_seen);

  // A POST to its own origin needs nothing; a 303 turns it into a GET.
  a.answer("/form", {"thanks"});
  EXPECT_EQ(run.relay(post(a.url("/form"))).answer.body, "thanks");
  a.answer("/see-other", redirect_to(b.url("/tone.mp3"), 303));
  EXPECT_EQ(run.relay(post(a.url("/see-other"))).refusal, Refusal::None);
  EXPECT_EQ(b.count("GET", "/tone.mp3"), 1);
}

// A policy file is taken only as itself: no redirect to another origin, no answer that
// says policies are off, nothing over the cap, nothing but a 2xx.
TEST_F(MovieSessionTest, PoliciesThatGrantNothing) {
  struct Case {
    const char* name;
    Answer policy;
  };
  PlainServer elsewhere;
  elsewhere.answer("/crossdomain.xml", {policy_granting("*"), "text/xml"});
  const Case cases[] = {
      {"redirect to another origin", redirect_to(elsewhere.url("/crossdomain.xml"))},
      {"header none",
       Answer(policy_granting("*")).with_header("X-Permitted-Cross-Domain-Policies", "none")},
      {"over the cap", {policy_granting("*") + std::string(MAX_POLICY_BYTES, ' ')}},
      {"not found", Answer(policy_granting("*"), "text/xml", 404)},
      {"malformed", {"<cross-domain-policy><allow-access-from domain=\"*\">"}},
      {"site-control none",
       {"<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
        "<allow-access-from domain=\"*\"/></cross-domain-policy>"}},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.name);
    PlainServer host;
    host.answer("/crossdomain.xml", c_.policy);
    host.answer("/data.txt", {"secret"});
    EXPECT_EQ(run.get(host.url("/data.txt")).refusal, Refusal::NoGrantToRead);
  }
  EXPECT_EQ(elsewhere.count("GET", "/crossdomain.xml"), 0);

  // A redirect within the origin is followed.
  PlainServer moved;
  moved.answer("/crossdomain.xml", redirect_to("/policy/real.xml"));
  moved.answer("/policy/real.xml", {policy_granting("*")});
  moved.answer("/data.txt", {"shared"});
  EXPECT_EQ(run.get(moved.url("/data.txt")).answer.body, "shared");

  // Up to MAX_POLICY_REDIRECTS of them, and no more.
  for (const int hops :
       {MovieSession::MAX_POLICY_REDIRECTS, MovieSession::MAX_POLICY_REDIRECTS + 1}) {
    SCOPED_TRACE(hops);
    PlainServer far;
    std::string at = "/crossdomain.xml";
    for (int hop = 1; hop <= hops; ++hop) {
      const std::string next = "/policy/" + std::to_string(hop) + ".xml";
      far.answer(at, redirect_to(next));
      at = next;
    }
    far.answer(at, {policy_granting("*")});
    far.answer("/data.txt", {"shared"});
    EXPECT_EQ(run.get(far.url("/data.txt")).refusal,
              hops > MovieSession::MAX_POLICY_REDIRECTS ? Refusal::NoGrantToRead : Refusal::None);
  }
}

TEST_F(MovieSessionTest, ConcurrentRequestsShareOnePolicyReadAndCancelledOnesNeverAnswer) {
  int answered = 0;
  int cancelled_answers = 0;
  MovieRequest request;
  request.url = c.url("/data.txt");
  for (int i = 0; i < 3; ++i) {
    run.session().relay(request, [&answered](Relayed relayed) {
      EXPECT_EQ(relayed.answer.body, "shared=c");
      ++answered;
    });
  }
  const int dropped =
      run.session().relay(request, [&cancelled_answers](Relayed) { ++cancelled_answers; });
  run.session().cancel(dropped);
  EXPECT_TRUE(run.loop().run(run.fetcher(), [&] { return answered == 3; }));
  EXPECT_EQ(c.count("GET", "/crossdomain.xml"), 1);
  EXPECT_EQ(cancelled_answers, 0);
}

TEST_F(MovieSessionTest, TooManyRedirects) {
  a.answer("/loop", redirect_to("/loop"));
  EXPECT_EQ(run.get(a.url("/loop")).refusal, Refusal::TooManyRedirects);
  EXPECT_EQ(a.count("GET", "/loop"), MovieSession::MAX_REDIRECTS + 1);
}

}  // namespace
}  // namespace sonivo::sandbox
