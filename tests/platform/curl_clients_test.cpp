// The four libcurl clients side by side (inet, xmlhttp, httpread, webfetch), each set up
// through platform/curl with its own differences, against servers on 127.0.0.1: what they
// share (redirects, protocols) and where they differ (proxy, HTTP version, time-outs).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/httpread/HttpFileRead.h"
#include "platform/inet/CurlInet.h"
#include "platform/webfetch/WebFetch.h"
#include "platform/xmlhttp/CurlServerXmlHttp.h"
#include "tests/support/FaultServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PollLoop.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/TempFolder.h"

namespace sonivo {
namespace {

using testing::Answer;
using testing::Fault;
using testing::FaultServer;
using testing::RecordedRequest;
using testing::redirect_to;
using testing::ScopedEnvironment;
using testing::ScopedSeam;
using Clock = std::chrono::steady_clock;

// The time-outs the clients that have them are given here, so that a test of them is quick.
constexpr long SHORT_CONNECT_MS = 1000;
constexpr long SHORT_STALL_S = 1;
// Far below the limits the clients have by default (30 s and more) and far above the
// shortened ones: a client that ends within it ended by its shortened limit.
constexpr auto GIVEN_UP_WITHIN = std::chrono::seconds(10);

// "/hop/<n>" redirects to "/hop/<n - 1>" down to "/hop/0", which answers "end".
void serve_redirect_chain(FaultServer& server, int hops) {
  server.answer("/hop/0", Answer("end"));
  for (int n = 1; n <= hops; ++n) {
    server.answer("/hop/" + std::to_string(n), redirect_to("/hop/" + std::to_string(n - 1)));
  }
}

// The environment's proxy variable for http, with nothing exempt from it.
struct EnvironmentProxy {
  explicit EnvironmentProxy(const std::string& proxy) : http_proxy("http_proxy", proxy) {}
  ScopedEnvironment http_proxy;
  ScopedEnvironment no_proxy{"no_proxy", std::nullopt};
  ScopedEnvironment no_proxy_upper{"NO_PROXY", std::nullopt};
};

// The body a client brought back for one GET; empty when it brought none.
using Get = std::string (*)(const std::string& url);

// How inet's session reaches the servers: directly unless a proxy list is given.
struct InetSession {
  std::uint32_t access_type = INTERNET_OPEN_TYPE_DIRECT;
  const char* proxy = nullptr;
  const char* bypass = nullptr;
};

std::string inet_get_in(const InetSession& session, const std::string& url) {
  const bool secure = url.starts_with("https://");
  const std::string rest = url.substr(secure ? 8 : 7);
  const std::string host_port = rest.substr(0, rest.find('/'));
  const std::string path = rest.substr(host_port.size());
  const std::size_t colon = host_port.find(':');
  const std::string host = host_port.substr(0, colon);
  const auto port = static_cast<InternetPort>(std::atoi(host_port.c_str() + colon + 1));

  CurlInet layer(InetSettings{{SHORT_CONNECT_MS, SHORT_STALL_S * 1000}, "", 10});
  const InternetHandle internet =
      layer.internet_open("agent", session.access_type, session.proxy, session.bypass, 0);
  const InternetHandle connection = layer.internet_connect(internet, host.c_str(), port, nullptr,
                                                           nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  const InternetHandle request =
      layer.http_open_request(connection, "GET", path.c_str(), "HTTP/1.1", nullptr, nullptr,
                              secure ? INTERNET_FLAG_SECURE : 0, 0);
  std::string body;
  if (layer.http_send_request(request, "", 0, nullptr, 0)) {
    char buffer[1024];
    std::uint32_t count = 0;
    while (layer.internet_read_file(request, buffer, sizeof buffer, &count) && count > 0) {
      body.append(buffer, count);
    }
  }
  layer.internet_close_handle(request);
  layer.internet_close_handle(connection);
  layer.internet_close_handle(internet);
  return body;
}

std::string inet_get(const std::string& url) {
  return inet_get_in(InetSession{}, url);
}

std::string xmlhttp_get(const std::string& url) {
  xmlhttp::CurlServerXmlHttp http;
  http.open(Text("GET"), Text(url), true);
  http.send();
  for (int i = 0; i < 15 && http.readyState() != 4; ++i) {
    http.waitForResponse(1000);
  }
  return http.responseBody().data();
}

std::string httpread_get(const std::string& url) {
  HttpFileReadLimits limits;
  limits.connect_timeout_ms = SHORT_CONNECT_MS;
  limits.stall_seconds = SHORT_STALL_S;
  const ScopedSeam short_limits(set_http_file_read_limits, limits);
  return http_file_read(Text(url)).data();
}

std::string webfetch_get(const std::string& url) {
  testing::PollLoop loop;
  webfetch::WebFetcher fetcher(loop, webfetch::WebLimits{SHORT_CONNECT_MS, SHORT_STALL_S});
  webfetch::WebRequest request;
  request.url = url;
  std::optional<webfetch::WebAnswer> answer;
  EXPECT_NE(fetcher.start(request, [&answer](webfetch::WebAnswer a) { answer = std::move(a); }), 0);
  loop.run(
      fetcher, [&answer] { return answer.has_value(); }, std::chrono::seconds(15));
  return answer && answer->transferred ? answer->body : std::string();
}

struct Client {
  const char* name;
  Get get;
  bool uses_environment_proxy;
  const char* http_version;
  bool bounds_every_wait;  // a connect limit and a stall limit of its own
};

const Client CLIENTS[] = {
    // A direct session: the caller named no proxy.
    {"Inet", inet_get, false, "HTTP/1.1", true},
    // Timed by the downloader, range by range, not by libcurl.
    {"XmlHttp", xmlhttp_get, false, "HTTP/1.1", false},
    {"HttpRead", httpread_get, true, "HTTP/1.0", true},
    {"WebFetch", webfetch_get, true, "HTTP/1.1", true},
};

std::string client_name(const ::testing::TestParamInfo<Client>& info) {
  return info.param.name;
}

class CurlClient : public ::testing::TestWithParam<Client> {};

TEST_P(CurlClient, FollowsTenRedirectsAndNoMore) {
  FaultServer server;
  serve_redirect_chain(server, 11);
  EXPECT_EQ(GetParam().get(server.url("/hop/10")), "end");
  EXPECT_NE(GetParam().get(server.url("/hop/11")), "end");
  int ends = 0;
  for (const RecordedRequest& request : server.requests()) {
    ends += request.request_line().starts_with("GET /hop/0 ") ? 1 : 0;
  }
  EXPECT_EQ(ends, 1);  // the eleventh hop is never taken
}

// An address from a page or a movie must never read a local file, not even by a redirect.
TEST_P(CurlClient, NeverFollowsARedirectToAFile) {
  testing::TempFolder folder;
  const std::filesystem::path secret = folder.path() / "secret.txt";
  std::ofstream(secret) << "local bytes";
  FaultServer server;
  server.answer("/to-file", redirect_to("file://" + secret.string()));
  EXPECT_EQ(GetParam().get(server.url("/to-file")).find("local bytes"), std::string::npos);
}

TEST_P(CurlClient, TakesTheProxyOfTheEnvironmentOnlyWhereItShould) {
  FaultServer target(std::string("from the target"));
  FaultServer proxy(std::string("from the proxy"));
  const EnvironmentProxy environment("http://" + proxy.host());
  const bool through_proxy = GetParam().uses_environment_proxy;
  EXPECT_EQ(GetParam().get(target.url("/x")), through_proxy ? "from the proxy" : "from the target");
  ASSERT_EQ(proxy.requests().size(), through_proxy ? 1u : 0u);
  EXPECT_EQ(target.requests().size(), through_proxy ? 0u : 1u);
  if (through_proxy) {
    EXPECT_EQ(proxy.requests()[0].request_line(),
              "GET " + target.url("/x") + " " + GetParam().http_version);
  }
}

TEST_P(CurlClient, SpeaksItsHttpVersion) {
  FaultServer server;
  server.answer("/v", Answer("ok"));
  EXPECT_EQ(GetParam().get(server.url("/v")), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].request_line(), std::string("GET /v ") + GetParam().http_version);
}

INSTANTIATE_TEST_SUITE_P(Platform, CurlClient, ::testing::ValuesIn(CLIENTS), client_name);

class BoundedCurlClient : public ::testing::TestWithParam<Client> {};

// A TLS handshake that never gets an answer: the connection is made (the system accepts it
// into the backlog) but the server never speaks. Only the connect limit can end it.
TEST_P(BoundedCurlClient, GivesUpOnAHandshakeThatNeverEnds) {
  const testing::LoopbackListener silent = testing::listen_on_loopback();
  ASSERT_GE(silent.fd, 0);
  const auto started = Clock::now();
  EXPECT_EQ(GetParam().get("https://127.0.0.1:" + std::to_string(silent.port) + "/c"), "");
  EXPECT_LT(Clock::now() - started, GIVEN_UP_WITHIN);
  ::close(silent.fd);
}

TEST_P(BoundedCurlClient, GivesUpOnAServerThatFallsSilent) {
  FaultServer server;
  server.answer(
      "/slow", Answer(std::string(100, 'a')),
      Fault{
          .name = "two bytes, then silence", .delivery = testing::Delivery::Stall, .cut_bytes = 2});
  const auto started = Clock::now();
  EXPECT_LE(GetParam().get(server.url("/slow")).size(), 2u);
  EXPECT_LT(Clock::now() - started, GIVEN_UP_WITHIN);
}

std::vector<Client> bounded_clients() {
  std::vector<Client> bounded;
  for (const Client& client : CLIENTS) {
    if (client.bounds_every_wait) {
      bounded.push_back(client);
    }
  }
  return bounded;
}

INSTANTIATE_TEST_SUITE_P(Platform, BoundedCurlClient, ::testing::ValuesIn(bounded_clients()),
                         client_name);

// inet's session takes the proxy its caller names, except for the hosts of the bypass
// list, which it reaches directly.
TEST(Inet, SessionProxyTakesEveryHostButThoseItBypasses) {
  FaultServer target(std::string("from the target"));
  FaultServer proxy(std::string("from the proxy"));
  const std::string proxy_list = proxy.host();
  struct Case {
    const char* bypass;
    const char* answer;
  };
  for (const Case& c :
       {Case{"other.example", "from the proxy"}, Case{"127.0.0.1", "from the target"}}) {
    SCOPED_TRACE(c.bypass);
    const InetSession session{INTERNET_OPEN_TYPE_PROXY, proxy_list.c_str(), c.bypass};
    EXPECT_EQ(inet_get_in(session, target.url("/x")), c.answer);
  }
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].request_line(), "GET " + target.url("/x") + " HTTP/1.1");
  EXPECT_EQ(target.requests().size(), 1u);
}

// The cover read keeps what came up to its cap, never more.
TEST(HttpRead, BodyOverTheCapKeepsItsHead) {
  const std::string whole(200000, 'c');
  FaultServer server(whole);
  HttpFileReadLimits limits;
  limits.max_body_bytes = 100000;
  const ScopedSeam capped(set_http_file_read_limits, limits);
  const std::string kept = http_file_read(Text(server.url("/big"))).data();
  EXPECT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), limits.max_body_bytes);
  EXPECT_EQ(kept, whole.substr(0, kept.size()));
}

// A server that keeps sending, slowly enough to pass the stall limit, is given up on at
// the limit of the whole read.
TEST(HttpRead, WholeReadHasItsLimit) {
  FaultServer server;
  server.answer("/drip", Answer(std::string(1000, 'x')), Fault::Trickle);
  HttpFileReadLimits limits;
  limits.transfer_timeout_ms = 1000;
  const ScopedSeam whole_read_limit(set_http_file_read_limits, limits);
  const auto started = Clock::now();
  const std::string kept = http_file_read(Text(server.url("/drip"))).data();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), 100u);
}

// No cached copy is asked for or wanted, as the toolkit's read did.
TEST(HttpRead, AsksForAFreshCopy) {
  FaultServer server;
  server.answer("/c", Answer("cover"));
  EXPECT_EQ(http_file_read(Text(server.url("/c"))).data(), "cover");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Pragma"), "no-cache");
  EXPECT_EQ(server.requests()[0].header("Cache-Control"), "no-cache");
}

}  // namespace
}  // namespace sonivo
