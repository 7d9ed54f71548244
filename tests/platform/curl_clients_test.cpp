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
#include "tests/http/LoopbackServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PollLoop.h"
#include "tests/support/TempFolder.h"

namespace sonivo {
namespace {

using testing::answer;
using testing::answer_bytes;
using testing::ClientConnection;
using testing::LoopbackServer;
using testing::ReceivedRequest;
using Clock = std::chrono::steady_clock;

// The time-outs the clients that have them are given here, so that a test of them is quick.
constexpr long SHORT_CONNECT_MS = 1000;
constexpr long SHORT_STALL_S = 1;
// Far below the limits the clients have by default (30 s and more) and far above the
// shortened ones: a client that ends within it ended by its shortened limit.
constexpr auto GIVEN_UP_WITHIN = std::chrono::seconds(10);

// Redirects to "/hop/<n - 1>" down to "/hop/0", which answers "end".
void redirect_chain(ClientConnection& connection, const ReceivedRequest& request) {
  const std::string line = request.request_line();
  const std::size_t at = line.find("/hop/");
  const int left = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 5);
  if (left > 0) {
    connection.send(
        answer_bytes(302, "moved", "Location: /hop/" + std::to_string(left - 1) + "\r\n"));
  } else {
    connection.send(answer_bytes(200, "end"));
  }
}

// The environment's proxy variable for http, with nothing exempt from it.
class EnvironmentProxy {
 public:
  explicit EnvironmentProxy(const std::string& proxy) {
    for (const char* name : {"http_proxy", "no_proxy", "NO_PROXY"}) {
      if (const char* value = std::getenv(name)) {
        saved_.push_back({name, value});
      }
      ::unsetenv(name);
    }
    ::setenv("http_proxy", proxy.c_str(), 1);
  }
  ~EnvironmentProxy() {
    ::unsetenv("http_proxy");
    for (const auto& [name, value] : saved_) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  EnvironmentProxy(const EnvironmentProxy&) = delete;
  EnvironmentProxy& operator=(const EnvironmentProxy&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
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
  set_http_file_read_limits(limits);
  const Bytes body = http_file_read(Text(url));
  set_http_file_read_limits(HttpFileReadLimits{});
  return body.data();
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
  LoopbackServer server(redirect_chain);
  EXPECT_EQ(GetParam().get(server.url("/hop/10")), "end");
  EXPECT_NE(GetParam().get(server.url("/hop/11")), "end");
  int ends = 0;
  for (const ReceivedRequest& request : server.requests()) {
    ends += request.request_line().starts_with("GET /hop/0 ") ? 1 : 0;
  }
  EXPECT_EQ(ends, 1);  // the eleventh hop is never taken
}

// An address from a page or a movie must never read a local file, not even by a redirect.
TEST_P(CurlClient, NeverFollowsARedirectToAFile) {
  testing::TempFolder folder;
  const std::filesystem::path secret = folder.path() / "secret.txt";
  std::ofstream(secret) << "local bytes";
  LoopbackServer server(answer(302, "moved", "Location: file://" + secret.string() + "\r\n"));
  EXPECT_EQ(GetParam().get(server.url("/to-file")).find("local bytes"), std::string::npos);
}

TEST_P(CurlClient, TakesTheProxyOfTheEnvironmentOnlyWhereItShould) {
  LoopbackServer target(answer(200, "from the target"));
  LoopbackServer proxy(answer(200, "from the proxy"));
  const EnvironmentProxy environment(proxy.url(""));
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
  LoopbackServer server(answer(200, "ok"));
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
  LoopbackServer server([](ClientConnection& connection, const ReceivedRequest&) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab");
    connection.wait_for_stop(30000);
  });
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
  LoopbackServer target(answer(200, "from the target"));
  LoopbackServer proxy(answer(200, "from the proxy"));
  const std::string proxy_list = proxy.address("");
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
  LoopbackServer server(answer(200, whole));
  HttpFileReadLimits limits;
  limits.max_body_bytes = 100000;
  set_http_file_read_limits(limits);
  const std::string kept = http_file_read(Text(server.url("/big"))).data();
  set_http_file_read_limits(HttpFileReadLimits{});
  EXPECT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), limits.max_body_bytes);
  EXPECT_EQ(kept, whole.substr(0, kept.size()));
}

// A server that keeps sending, slowly enough to pass the stall limit, is given up on at
// the limit of the whole read.
TEST(HttpRead, WholeReadHasItsLimit) {
  LoopbackServer server([](ClientConnection& connection, const ReceivedRequest&) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    for (int i = 0; i < 100 && connection.send("x"); ++i) {
      if (connection.wait_for_stop(100)) {
        return;
      }
    }
  });
  HttpFileReadLimits limits;
  limits.transfer_timeout_ms = 1000;
  set_http_file_read_limits(limits);
  const auto started = Clock::now();
  const std::string kept = http_file_read(Text(server.url("/drip"))).data();
  set_http_file_read_limits(HttpFileReadLimits{});
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), 100u);
}

// No cached copy is asked for or wanted, as the toolkit's read did.
TEST(HttpRead, AsksForAFreshCopy) {
  LoopbackServer server(answer(200, "cover"));
  EXPECT_EQ(http_file_read(Text(server.url("/c"))).data(), "cover");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Pragma"), "no-cache");
  EXPECT_EQ(server.requests()[0].header("Cache-Control"), "no-cache");
}

}  // namespace
}  // namespace sonivo
