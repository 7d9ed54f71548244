#pragma once
// The requests of one hosted Flash movie, from the load of the movie itself to the last
// sound, each judged by MovieRights.h on every hop and made with the program's fetcher.
// One session per hosting page: the movie's origin and class, and the policy file of each
// origin it reached for (read once), live as long as the page does.
//
// Which rule acts where (the rules are MovieRights.h's; a refusal ends the request through
// finish()):
//
//   stage                           | member         | rules
//   --------------------------------+----------------+-----------------------------------
//   a request arrives               | relay          | NoMovie
//   before each hop is sent         | judge_hop      | NotWebAddress (origin_of),
//                                   |                |   MethodNotAllowed,
//                                   |                |   HeaderNotSendable (the line is
//                                   |                |   left out), needs_grant_to_send
//                                   |                |   (asks for the policy)
//   at each connection (policy      | connect_rule   | may_connect: PrivateNetwork
//     reads too; not the movie's    |                |
//     own load)                     |                |
//   on the answer of a hop          | hop_answered   | PrivateNetwork (as the fetcher
//                                   |                |   reports it), TooManyRedirects,
//                                   |                |   needs_grant_to_read (sniff_media;
//                                   |                |   asks for the policy)
//   when the policy is known        | policy_known   | policy_grants: NoGrantToSend,
//                                   |                |   NoGrantToRead

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/webfetch/WebFetch.h"
#include "sandbox/CrossDomainPolicy.h"
#include "sandbox/MovieRights.h"

namespace sonivo::sandbox {

struct MovieRequest {
  std::string url;
  std::string method = "GET";  // GET, HEAD or POST
  std::string body;            // POST only
  std::string content_type;    // of the body
  // Headers the movie set itself, whole lines: like a POST, they need the target's grant.
  std::vector<std::string> header_lines;
  // The hosting page's load of the movie itself: its answer sets the movie's origin and
  // class. Only the first such load does; later ones are the movie's own requests.
  bool is_movie = false;
};

struct Relayed {
  Refusal refusal = Refusal::None;
  // Handed to the movie only when transferred; never partly.
  webfetch::WebAnswer answer;
};

class MovieSession {
 public:
  using Done = std::function<void(Relayed)>;

  static constexpr int MAX_REDIRECTS = 10;
  static constexpr int MAX_POLICY_REDIRECTS = 5;

  explicit MovieSession(webfetch::WebFetcher& fetcher);
  ~MovieSession();  // ends every request without calling its Done
  MovieSession(const MovieSession&) = delete;
  MovieSession& operator=(const MovieSession&) = delete;

  // Starts a request; `done` is called once, possibly before this returns, and must not
  // end the session. The id serves cancel().
  int relay(MovieRequest request, Done done);
  void cancel(int id);

  // Known once the movie's own load has been answered.
  const std::optional<Movie>& movie() const { return movie_; }

 private:
  struct Flow;
  struct PolicyRead;

  void judge_hop(int id);
  void send_hop(int id);
  void hop_answered(int id, webfetch::WebAnswer answer);
  void ask_policy(int id, const Origin& origin, bool to_send);
  void read_policy_at(const std::string& origin_text, const std::string& url, int hops);
  void policy_answered(const std::string& origin_text, webfetch::WebAnswer answer, int hops);
  void policy_known(const std::string& origin_text, bool readable, CrossDomainPolicy policy);
  void finish(int id, Refusal refusal, webfetch::WebAnswer answer = {});
  webfetch::WebRequest::ConnectRule connect_rule() const;

  webfetch::WebFetcher& fetcher_;
  std::optional<Movie> movie_;
  bool movie_loading_ = false;
  int next_id_ = 1;
  std::map<int, std::unique_ptr<Flow>> flows_;
  std::map<std::string, std::unique_ptr<PolicyRead>> policies_;  // by Origin::text()
};

}  // namespace sonivo::sandbox
