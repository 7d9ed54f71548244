// The private-network rule end to end, in a network namespace of the test's own (CMake runs
// it under `unshare -rn` with 203.0.113.5 and 203.0.113.6, documentation addresses, on the
// namespace's loopback device): a movie from a "public" host there never gets an answer
// from, nor opens a connection to, the loopback network, whatever name leads there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "sandbox/MovieSession.h"
#include "tests/sandbox/SessionRun.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PlainServer.h"

namespace sonivo::sandbox {
namespace {

using testing::mp3_bytes;
using testing::PlainServer;
using testing::redirect_to;
using testing::SessionRun;

const char* const PUBLIC_MOVIE_HOST = "203.0.113.5";
const char* const OTHER_PUBLIC_HOST = "203.0.113.6";

std::string port_of(const PlainServer& server) {
  const std::string host = server.host();
  return host.substr(host.rfind(':') + 1);
}

class MovieNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_host.answer("/player.swf", {"FWS\x08 movie", "application/x-shockwave-flash"});
    other_public.answer("/tone.mp3", {mp3_bytes(), "audio/mpeg"});
    other_public.answer("/to-local", redirect_to(local.url("/tone.mp3")));
    local.answer("/tone.mp3", {mp3_bytes(), "audio/mpeg"});
    local.answer("/crossdomain.xml", {testing::policy_granting("*"), "text/xml"});
  }

  PlainServer movie_host{PUBLIC_MOVIE_HOST};
  PlainServer other_public{OTHER_PUBLIC_HOST};
  PlainServer local;
};

TEST_F(MovieNetworkTest, APublicMovieNeverReachesTheLoopbackNetwork) {
  const testing::LoopbackListener listener = testing::listen_on_loopback();
  ASSERT_GE(listener.fd, 0);
  SessionRun run({"nas.example:" + port_of(local) + ":127.0.0.1",
                  "player.example:" + port_of(movie_host) + ":" + PUBLIC_MOVIE_HOST});
  ASSERT_EQ(run.load_movie("http://player.example:" + port_of(movie_host) + "/player.swf").refusal,
            Refusal::None);
  ASSERT_TRUE(run.session().movie());
  EXPECT_EQ(run.session().movie()->network, AddressClass::Public);

  const std::string listener_port = std::to_string(listener.port);
  sandbox::MovieRequest post;
  post.method = "POST";
  post.url = local.url("/tone.mp3");
  post.body = "x=1";
  sandbox::MovieRequest put;
  put.method = "PUT";
  put.url = local.url("/tone.mp3");
  sandbox::MovieRequest cookie;
  cookie.url = local.url("/tone.mp3");
  cookie.header_lines = {"Cookie: a=1"};
  struct Case {
    std::string name;
    Relayed relayed;
  };
  const Case cases[] = {
      {"a sound on 127.0.0.1", run.get(local.url("/tone.mp3"))},
      {"a name put on 127.0.0.1", run.get("http://nas.example:" + port_of(local) + "/tone.mp3")},
      {"localhost", run.get("http://localhost:" + port_of(local) + "/tone.mp3")},
      {"a public host's redirect to 127.0.0.1", run.get(other_public.url("/to-local"))},
      {"::ffff:127.0.0.1", run.get("http://[::ffff:127.0.0.1]:" + port_of(local) + "/tone.mp3")},
      {"0.0.0.0", run.get("http://0.0.0.0:" + port_of(local) + "/tone.mp3")},
      {"a POST, whose policy read is refused as well", run.relay(post)},
      {"a bare listener", run.get("http://127.0.0.1:" + listener_port + "/")},
      {"a PUT, refused before any connection", run.relay(put)},
      {"a header left out, then the address refused", run.relay(cookie)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.relayed.refusal, Refusal::None);
    EXPECT_FALSE(c.relayed.answer.transferred);
    EXPECT_TRUE(c.relayed.answer.body.empty());
  }
  EXPECT_EQ(cases[0].relayed.refusal, Refusal::PrivateNetwork);
  EXPECT_EQ(cases[1].relayed.refusal, Refusal::PrivateNetwork);
  EXPECT_EQ(cases[3].relayed.refusal, Refusal::PrivateNetwork);
  EXPECT_EQ(cases[6].relayed.refusal, Refusal::NoGrantToSend);
  EXPECT_EQ(cases[8].relayed.refusal, Refusal::MethodNotAllowed);
  EXPECT_EQ(cases[9].relayed.refusal, Refusal::PrivateNetwork);
  // Nothing reached the loopback servers: no request, not even a connection.
  EXPECT_TRUE(local.requests().empty());
  const int connection = testing::accept_within(listener.fd, 300);
  EXPECT_EQ(connection, -1);
  if (connection >= 0) {
    ::close(connection);
  }
  ::close(listener.fd);

  // Another public host is as reachable as ever, sounds and all.
  const Relayed sound = run.get(other_public.url("/tone.mp3"));
  EXPECT_EQ(sound.refusal, Refusal::None);
  EXPECT_EQ(sound.answer.body, mp3_bytes());
  EXPECT_EQ(other_public.count("GET", "/to-local"), 1);
}

// A movie on the machine itself may reach the machine and everything more public.
TEST_F(MovieNetworkTest, ALocalMovieReachesItsOwnKindAndThePublicNetwork) {
  local.answer("/player.swf", {"FWS\x08 movie", "application/x-shockwave-flash"});
  SessionRun run;
  ASSERT_EQ(run.load_movie(local.url("/player.swf")).refusal, Refusal::None);
  EXPECT_EQ(run.session().movie()->network, AddressClass::Local);
  EXPECT_EQ(run.get(local.url("/tone.mp3")).answer.body, mp3_bytes());
  EXPECT_EQ(run.get(other_public.url("/tone.mp3")).answer.body, mp3_bytes());
}

}  // namespace
}  // namespace sonivo::sandbox
