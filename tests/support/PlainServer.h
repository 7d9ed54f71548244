#pragma once
// A plain HTTP test server: fixed answers by path, every request recorded as it came. It
// listens on 127.0.0.1 unless told another address of the test's own (a documentation
// address in a network namespace of the test's own), at a port the system picked, and
// closes when it goes out of scope. A path without an answer gets 404. Each connection
// carries one request.

#include <httplib.h>

#include <map>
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
  std::string target;  // path and query as sent
  std::string body;
  httplib::Headers headers;
};

class PlainServer {
 public:
  explicit PlainServer(const std::string& address = "127.0.0.1");
  ~PlainServer();
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;

  void answer(const std::string& path, Answer answer);

  std::string host() const;    // "address:port"
  std::string origin() const;  // "http://address:port"
  std::string url(const std::string& path) const { return origin() + path; }

  std::vector<SeenRequest> requests() const;
  // How many requests of `method` asked for `path`.
  int count(const std::string& method, const std::string& path) const;

 private:
  void respond(const httplib::Request& request, httplib::Response& response);

  std::string address_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<SeenRequest> seen_;
};

}  // namespace sonivo::testing
