/*
 * Runs the plain test server on cpp-httplib: the constructor builds an HTTP or HTTPS server from
 * the setup, routes GET, POST, PUT, DELETE and OPTIONS on every path to respond(), binds a port
 * the system picks and listens on a thread of its own. respond() records each request under the
 * mutex, then answers from the path table, which answer() may change while requests arrive. The
 * destructor stops and joins the server only when that thread was started.
 */
#include "tests/support/PlainServer.h"

#include <algorithm>
#include <chrono>

namespace sonivo::testing {

std::string SeenRequest::header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::string SeenRequest::param(const std::string& name) const {
  const auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

PlainServer::PlainServer(const ServerSetup& setup) : setup_(setup) {
  if (setup_.certificate.empty()) {
    server_ = std::make_unique<httplib::Server>();
  } else {
    auto tls = std::make_unique<httplib::SSLServer>(setup_.certificate.c_str(), setup_.key.c_str());
    // A certificate or key that does not load leaves server_ null and port_ 0, so listening() is
    // false and the destructor finds no thread to join.
    if (!tls->is_valid()) {
      return;
    }
    server_ = std::move(tls);
  }
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    respond(request, response);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  if (!setup_.keep_alive) {
    server_->set_keep_alive_max_count(1);
  }
  // bind_to_any_port gives -1 when it fails; the max turns that into 0, which listening() reads as
  // no port.
  port_ = std::max(server_->bind_to_any_port(setup_.address), 0);
  if (port_ > 0) {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing to a server not yet running, which would then run on and hold
    // the destructor; a bounded wait, not a timed one.
    for (int waited = 0; !server_->is_running() && waited < 5000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

PlainServer::~PlainServer() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

void PlainServer::answer(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(path, std::move(answer));
}

std::string PlainServer::host() const {
  const bool ipv6 = setup_.address.find(':') != std::string::npos;
  return (ipv6 ? "[" + setup_.address + "]" : setup_.address) + ":" + std::to_string(port_);
}

std::string PlainServer::origin() const {
  return (setup_.certificate.empty() ? "http://" : "https://") + host();
}

std::vector<SeenRequest> PlainServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

SeenRequest PlainServer::last() const {
  std::lock_guard lock(mutex_);
  return seen_.empty() ? SeenRequest() : seen_.back();
}

int PlainServer::count(const std::string& method, const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const SeenRequest& seen) {
    return seen.method == method && seen.path == path;
  }));
}

int PlainServer::sent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = sent_.find(path);
  return found == sent_.end() ? 0 : found->second;
}

void PlainServer::respond(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  seen_.push_back({request.method, request.path, request.target, request.version, request.body,
                   request.headers, request.params});
  // The request is recorded before the limit is checked, so requests() also lists those refused:
  // with max_requests 1000, the 1001st and every later one get 503.
  if (seen_.size() > static_cast<std::size_t>(setup_.max_requests)) {
    response.status = 503;
    return;
  }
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
  // With no body nothing is left to send, so the answer counts as sent at once; its type still
  // goes out as a header when one is given.
  if (answer.body.empty()) {
    if (!answer.type.empty()) {
      response.set_header("Content-Type", answer.type);
    }
    ++sent_[request.path];
    return;
  }
  // The body goes out through a provider, which sees its last byte leave.
  auto body = std::make_shared<const std::string>(answer.body);
  // The lambda shares ownership of the body, so it outlives respond(); for a 10-byte body written
  // as offset 0 and length 10, 0 + 10 equals the size and sent() rises, but a client that leaves
  // midway leaves it unchanged.
  response.set_content_provider(
      body->size(), answer.type,
      [this, body, path = request.path](std::size_t offset, std::size_t length,
                                        httplib::DataSink& sink) {
        if (!sink.write(body->data() + offset, length)) {
          return false;
        }
        if (offset + length == body->size()) {
          // The provider runs after respond() has returned and released its lock, so it takes the
          // mutex anew.
          std::lock_guard sent_lock(mutex_);
          ++sent_[path];
        }
        return true;
      });
  // set_content_provider sets a Content-Type from the type it is given, even an empty one; erasing
  // it sends no such header for an answer without a type.
  if (answer.type.empty()) {
    response.headers.erase("Content-Type");
  }
}

}  // namespace sonivo::testing
