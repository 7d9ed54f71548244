#pragma once
// A movie session over the real fetcher, driven by a poll loop: each relay runs to its end
// (bounded in time) and gives what the movie would get.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sandbox/MovieSession.h"
#include "tests/support/PollLoop.h"

namespace sonivo::testing {

class SessionRun {
 public:
  explicit SessionRun(std::vector<std::string> resolve_list = {}) {
    fetcher_.set_resolve_list(std::move(resolve_list));
  }

  sandbox::Relayed relay(sandbox::MovieRequest request) {
    std::optional<sandbox::Relayed> relayed;
    session_.relay(std::move(request),
                   [&relayed](sandbox::Relayed done) { relayed = std::move(done); });
    EXPECT_TRUE(loop_.run(fetcher_, [&] { return relayed.has_value(); }));
    return relayed.value_or(sandbox::Relayed{});
  }
  sandbox::Relayed get(const std::string& url) {
    sandbox::MovieRequest request;
    request.url = url;
    return relay(request);
  }
  sandbox::Relayed load_movie(const std::string& url) {
    sandbox::MovieRequest request;
    request.url = url;
    request.is_movie = true;
    return relay(request);
  }

  sandbox::MovieSession& session() { return session_; }
  webfetch::WebFetcher& fetcher() { return fetcher_; }
  PollLoop& loop() { return loop_; }

 private:
  PollLoop loop_;
  webfetch::WebFetcher fetcher_{loop_};
  sandbox::MovieSession session_{fetcher_};
};

// The bytes of an MPEG audio frame header, then padding: a sound by its first bytes.
inline std::string mp3_bytes() {
  return std::string("\xFF\xFB\x90\x64", 4) + std::string(400, '\0');
}

inline std::string policy_granting(const std::string& domain) {
  return "<?xml version=\"1.0\"?><cross-domain-policy><allow-access-from domain=\"" + domain +
         "\"/></cross-domain-policy>";
}

}  // namespace sonivo::testing
