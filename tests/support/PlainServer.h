#pragma once
// The plain HTTP test server: fixed answers by path, every request recorded as it came. It
// listens on 127.0.0.1 unless told another address of the test's own (a documentation
// address in a network namespace of the test's own), at a port the system picked, over
// HTTP or, given a certificate, HTTPS, and closes when it goes out of scope. A path without
// an answer gets 404; requests past its limit get 503.

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Answer.h"

namespace sonivo::testing {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string target;   // path and query as sent
  std::string version;  // "HTTP/1.1"
  std::string body;
  httplib::Headers headers;
  httplib::Params params;  // of the query

  // The value of the header `name` (letter case ignored), or empty.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  std::string param(const std::string& name) const;
  bool has_param(const std::string& name) const { return params.count(name) > 0; }
};

// How a PlainServer listens.
struct ServerSetup {
  std::string address = "127.0.0.1";
  // A connection carries one request unless kept: a client's kept connection would hold
  // the server's worker, and so the test, for the keep-alive time when the server goes.
  bool keep_alive = false;
  // HTTPS with this certificate and key (PEM files); none: HTTP.
  std::string certificate{};
  std::string key{};
  int max_requests = 1000;
};

class PlainServer {
 public:
  explicit PlainServer(const std::string& address = "127.0.0.1")
      : PlainServer(ServerSetup{.address = address}) {}
  explicit PlainServer(const ServerSetup& setup);
  ~PlainServer();
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;

  // False when the port or the certificate could not be had.
  bool listening() const { return port_ > 0; }

  void answer(const std::string& path, Answer answer);

  int port() const { return port_; }
  std::string host() const;    // "address:port"
  std::string origin() const;  // "http://address:port", "https://" with a certificate
  std::string url(const std::string& path) const { return origin() + path; }

  std::vector<SeenRequest> requests() const;
  // The latest request; an empty one when none came.
  SeenRequest last() const;
  // How many requests of `method` asked for `path`.
  int count(const std::string& method, const std::string& path) const;
  // How many answers to `path` went out to their last byte.
  int sent(const std::string& path) const;

 private:
  void respond(const httplib::Request& request, httplib::Response& response);

  ServerSetup setup_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<SeenRequest> seen_;
  std::map<std::string, int> sent_;
};

}  // namespace sonivo::testing
