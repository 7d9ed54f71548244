#include "tests/support/PlainServer.h"

#include <algorithm>

namespace sonivo::testing {

PlainServer::PlainServer(const std::string& address) : address_(address) {
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    respond(request, response);
  };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Delete(".*", handler);
  server_.Options(".*", handler);
  // One request per connection: a client's kept connection would hold the server's worker,
  // and so the test, for the keep-alive time when the server goes.
  server_.set_keep_alive_max_count(1);
  port_ = server_.bind_to_any_port(address_);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

PlainServer::~PlainServer() {
  server_.stop();
  thread_.join();
}

void PlainServer::answer(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::string PlainServer::host() const {
  const bool ipv6 = address_.find(':') != std::string::npos;
  return (ipv6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

std::string PlainServer::origin() const {
  return "http://" + host();
}

std::vector<SeenRequest> PlainServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

int PlainServer::count(const std::string& method, const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const SeenRequest& seen) {
    return seen.method == method && seen.path == path;
  }));
}

void PlainServer::respond(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  seen_.push_back({request.method, request.path, request.target, request.body, request.headers});
  const auto found = answers_.find(request.path);
  if (found == answers_.end()) {
    response.status = 404;
    response.set_content("not here", "text/plain");
    return;
  }
  const Answer& answer = found->second;
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) {
    response.set_header(name, value);
  }
  response.set_content(answer.body, answer.type);
}

}  // namespace sonivo::testing
