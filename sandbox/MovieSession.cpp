#include "sandbox/MovieSession.h"

#include <utility>

#include "platform/curl/RedirectStatus.h"
#include "sandbox/MediaSniffing.h"
#include "text/AsciiCase.h"

namespace sonivo::sandbox {

struct MovieSession::Flow {
  MovieRequest request;
  Done done;
  std::optional<Origin> target;  // of the hop under way
  int redirects = 0;
  int fetch = 0;  // the fetcher's id of the hop under way, or 0
  bool loads_movie = false;
  webfetch::WebAnswer held;  // an answer waiting for its origin's grant
};

struct MovieSession::PolicyRead {
  Origin origin;
  int fetch = 0;
  bool known = false;
  bool readable = false;  // a policy document came, uncapped, allowed by its headers
  CrossDomainPolicy policy;
  // Flows waiting for the policy, and whether each wants to send or to read.
  std::vector<std::pair<int, bool>> waiting;
};

namespace {

bool forbids_policies(const webfetch::WebAnswer& answer) {
  for (const auto& [name, value] : answer.headers) {
    if (equals_ignoring_ascii_case(name, "X-Permitted-Cross-Domain-Policies") &&
        header_forbids_policies(value)) {
      return true;
    }
  }
  return false;
}

}  // namespace

MovieSession::MovieSession(webfetch::WebFetcher& fetcher) : fetcher_(fetcher) {}

MovieSession::~MovieSession() {
  for (const auto& [id, flow] : flows_) {
    if (flow->fetch != 0) {
      fetcher_.cancel(flow->fetch);
    }
  }
  for (const auto& [origin, read] : policies_) {
    if (read->fetch != 0) {
      fetcher_.cancel(read->fetch);
    }
  }
}

int MovieSession::relay(MovieRequest request, Done done) {
  const int id = next_id_++;
  auto flow = std::make_unique<Flow>();
  flow->loads_movie = request.is_movie && !movie_ && !movie_loading_;
  flow->request = std::move(request);
  flow->done = std::move(done);
  flows_.emplace(id, std::move(flow));
  if (flows_[id]->loads_movie) {
    movie_loading_ = true;
  } else if (!movie_) {
    finish(id, Refusal::NoMovie);
    return id;
  }
  judge_hop(id);
  return id;
}

void MovieSession::cancel(int id) {
  const auto found = flows_.find(id);
  if (found == flows_.end()) {
    return;
  }
  if (found->second->fetch != 0) {
    fetcher_.cancel(found->second->fetch);
  }
  if (found->second->loads_movie) {
    movie_loading_ = false;
  }
  flows_.erase(found);
}

// Before a hop is sent: an address of its own, a method the movie may use, and the
// target's grant when it sends something to another origin. The method is refused here,
// before a policy file is asked for it. A header line the movie may not send is left out,
// and the request goes on without it: only the lines kept count as something sent.
void MovieSession::judge_hop(int id) {
  Flow& flow = *flows_.at(id);
  flow.target = origin_of(flow.request.url);
  if (!flow.target) {
    finish(id, Refusal::NotWebAddress);
    return;
  }
  if (const Refusal method = movie_method_refusal(flow.request.method); method != Refusal::None) {
    finish(id, method);
    return;
  }
  std::erase_if(flow.request.header_lines, [](const std::string& line) {
    return movie_header_refusal(line) != Refusal::None;
  });
  const bool sends_something = flow.request.method == "POST" || !flow.request.header_lines.empty();
  if (!flow.loads_movie && needs_grant_to_send(*movie_, *flow.target, sends_something)) {
    ask_policy(id, *flow.target, true);
    return;
  }
  send_hop(id);
}

webfetch::WebRequest::ConnectRule MovieSession::connect_rule() const {
  const Movie movie = *movie_;
  return [movie](const std::string& address) {
    const std::optional<AddressClass> target = address_class(address);
    return target && may_connect(movie, *target);
  };
}

void MovieSession::send_hop(int id) {
  Flow& flow = *flows_.at(id);
  webfetch::WebRequest request;
  request.url = flow.request.url;
  request.method = flow.request.method;
  request.body = flow.request.body;
  request.content_type = flow.request.content_type;
  request.header_lines = flow.request.header_lines;
  request.follow_redirects = false;
  // The movie's own load goes where the box itself went; everything after it is held to
  // the movie's class.
  if (!flow.loads_movie) {
    request.may_connect = connect_rule();
  }
  flow.fetch = fetcher_.start(
      request, [this, id](webfetch::WebAnswer answer) { hop_answered(id, std::move(answer)); });
  if (flow.fetch == 0) {
    finish(id, Refusal::NotWebAddress);
  }
}

void MovieSession::hop_answered(int id, webfetch::WebAnswer answer) {
  Flow& flow = *flows_.at(id);
  flow.fetch = 0;
  if (answer.address_refused) {
    finish(id, Refusal::PrivateNetwork);
    return;
  }
  if (!answer.transferred) {
    finish(id, Refusal::None);
    return;
  }
  if (is_redirect_status(answer.status) && !answer.location.empty()) {
    if (++flow.redirects > MAX_REDIRECTS) {
      finish(id, Refusal::TooManyRedirects);
      return;
    }
    // As browsers do: a 303, and a 301 or 302 after a POST, continue as a GET.
    if (answer.status == 303 ||
        (flow.request.method == "POST" && answer.status != 307 && answer.status != 308)) {
      flow.request.method = "GET";
      flow.request.body.clear();
      flow.request.content_type.clear();
    }
    flow.request.url = answer.location;
    judge_hop(id);
    return;
  }
  if (flow.loads_movie) {
    // The class of the movie's host is that of the address its file came from, so a name
    // that later resolves elsewhere gains nothing.
    movie_loading_ = false;
    movie_ =
        Movie{*flow.target, address_class(answer.connected_address).value_or(AddressClass::Public)};
    finish(id, Refusal::None, std::move(answer));
    return;
  }
  if (needs_grant_to_read(*movie_, *flow.target, sniff_media(answer.body))) {
    // Held back until the policy is known; nothing of it reaches the movie before.
    flow.held = std::move(answer);
    ask_policy(id, *flow.target, false);
    return;
  }
  finish(id, Refusal::None, std::move(answer));
}

void MovieSession::ask_policy(int id, const Origin& origin, bool to_send) {
  const std::string key = origin.text();
  auto found = policies_.find(key);
  if (found == policies_.end()) {
    auto read = std::make_unique<PolicyRead>();
    read->origin = origin;
    found = policies_.emplace(key, std::move(read)).first;
    found->second->waiting.emplace_back(id, to_send);
    read_policy_at(key, origin.text() + "/crossdomain.xml", 0);
    return;
  }
  found->second->waiting.emplace_back(id, to_send);
  if (found->second->known) {
    policy_known(key, found->second->readable, found->second->policy);
  }
}

void MovieSession::read_policy_at(const std::string& origin_text, const std::string& url,
                                  int hops) {
  webfetch::WebRequest request;
  request.url = url;
  request.follow_redirects = false;
  request.max_body_bytes = MAX_POLICY_BYTES;
  request.may_connect = connect_rule();
  PolicyRead& read = *policies_.at(origin_text);
  read.fetch = fetcher_.start(request, [this, origin_text, hops](webfetch::WebAnswer answer) {
    policy_answered(origin_text, std::move(answer), hops);
  });
  if (read.fetch == 0) {
    policy_known(origin_text, false, {});
  }
}

void MovieSession::policy_answered(const std::string& origin_text, webfetch::WebAnswer answer,
                                   int hops) {
  PolicyRead& read = *policies_.at(origin_text);
  read.fetch = 0;
  if (answer.transferred && is_redirect_status(answer.status) && !answer.location.empty()) {
    // Redirects within the origin only, as Flash Player followed them.
    const std::optional<Origin> next = origin_of(answer.location);
    if (next && *next == read.origin && hops < MAX_POLICY_REDIRECTS) {
      read_policy_at(origin_text, answer.location, hops + 1);
      return;
    }
    policy_known(origin_text, false, {});
    return;
  }
  const bool readable = answer.transferred && answer.status >= 200 && answer.status <= 299 &&
                        !forbids_policies(answer);
  policy_known(origin_text, readable,
               readable ? parse_cross_domain_policy(answer.body) : CrossDomainPolicy{});
}

void MovieSession::policy_known(const std::string& origin_text, bool readable,
                                CrossDomainPolicy policy) {
  PolicyRead& read = *policies_.at(origin_text);
  read.known = true;
  read.readable = readable;
  read.policy = std::move(policy);
  const bool granted = readable && policy_grants(read.policy, read.origin, movie_->origin);
  const std::vector<std::pair<int, bool>> waiting = std::move(read.waiting);
  read.waiting.clear();
  for (const auto& [id, to_send] : waiting) {
    const auto flow = flows_.find(id);
    if (flow == flows_.end()) {
      continue;  // cancelled meanwhile
    }
    if (to_send) {
      if (granted) {
        send_hop(id);
      } else {
        finish(id, Refusal::NoGrantToSend);
      }
      continue;
    }
    if (!granted) {
      finish(id, Refusal::NoGrantToRead);
      continue;
    }
    finish(id, Refusal::None, std::move(flow->second->held));
  }
}

void MovieSession::finish(int id, Refusal refusal, webfetch::WebAnswer answer) {
  const auto found = flows_.find(id);
  if (found == flows_.end()) {
    return;
  }
  Done done = std::move(found->second->done);
  if (found->second->loads_movie && !movie_) {
    movie_loading_ = false;
  }
  flows_.erase(found);
  if (done) {
    done(Relayed{refusal, std::move(answer)});
  }
}

}  // namespace sonivo::sandbox
