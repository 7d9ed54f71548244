#include "platform/webfetch/WebFetch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/curl/CurlSetup.h"
#include "text/AsciiCase.h"

namespace sonivo::webfetch {

struct WebFetcher::Transfer {
  CurlEasy easy;
  CurlList headers;
  std::string body;  // the request body; libcurl reads it in place
  WebAnswer answer;
  KeptBody answer_body;    // capped at max_body_bytes
  std::size_t wanted = 0;  // first_bytes_only
  bool got_wanted = false;
  std::function<bool(const std::string&)> may_connect;
  bool address_refused = false;
  Done done;
};

namespace {

// The first bytes only, when that is all the caller wants; else the body up to its cap.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<WebFetcher::Transfer*>(user);
  std::string& bytes = transfer->answer_body.bytes;
  if (transfer->wanted > 0 && bytes.size() + size * count >= transfer->wanted) {
    bytes.append(data, transfer->wanted - bytes.size());
    transfer->got_wanted = true;
    return 0;
  }
  return keep_body(data, size, count, &transfer->answer_body);
}

// The headers of the answer handed over, as libcurl keeps them for the transfer's last
// request (not those of a redirect it followed, nor of an interim 100).
std::vector<std::pair<std::string, std::string>> answer_headers(CURL* easy) {
  std::vector<std::pair<std::string, std::string>> headers;
  curl_header* header = nullptr;
  while ((header = curl_easy_nextheader(easy, CURLH_HEADER, -1, header)) != nullptr) {
    headers.emplace_back(header->name, header->value);
  }
  return headers;
}

// The address of a new connection, before it is opened.
curl_socket_t open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<WebFetcher::Transfer*>(user);
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = nullptr;
  if (address->family == AF_INET) {
    raw = &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr;
  } else if (address->family == AF_INET6) {
    raw = &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr;
  }
  if (raw == nullptr || inet_ntop(address->family, raw, text, sizeof text) == nullptr ||
      !transfer->may_connect(text)) {
    transfer->address_refused = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The address of a connection about to carry the request, a kept one included.
int before_request(void* user, char* primary_address, char*, int, int) {
  auto* transfer = static_cast<WebFetcher::Transfer*>(user);
  if (!transfer->may_connect(primary_address)) {
    transfer->address_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

int on_socket(CURL*, curl_socket_t socket, int what, void* user, void*) {
  auto* hooks = static_cast<EventLoopHooks*>(user);
  hooks->watch_socket(static_cast<int>(socket), what == CURL_POLL_IN || what == CURL_POLL_INOUT,
                      what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
  return 0;
}

int on_timer(CURLM*, long milliseconds, void* user) {
  static_cast<EventLoopHooks*>(user)->arm_timer(milliseconds);
  return 0;
}

}  // namespace

bool is_web_address(const std::string& url) {
  return starts_with_ignoring_ascii_case(url, "http://") ||
         starts_with_ignoring_ascii_case(url, "https://");
}

WebFetcher::WebFetcher(EventLoopHooks& hooks, WebLimits limits) : hooks_(hooks), limits_(limits) {
  multi_ = new_curl_multi();
  if (!multi_) {
    return;
  }
  curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, on_socket);
  curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, &hooks_);
  curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, on_timer);
  curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, &hooks_);
}

WebFetcher::~WebFetcher() {
  while (!transfers_.empty()) {
    cancel(transfers_.begin()->first);
  }
}

int WebFetcher::start(const WebRequest& request, Done done) {
  // A movie's requests never come here with another method (the sandbox refuses it
  // first, as its own rule); this keeps any caller from having it sent as a GET.
  const bool known_method =
      request.method == "GET" || request.method == "HEAD" || request.method == "POST";
  if (!multi_ || !known_method || !is_web_address(request.url)) {
    return 0;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->easy = new_curl_easy();
  if (!transfer->easy) {
    return 0;
  }
  transfer->done = std::move(done);
  transfer->wanted = request.first_bytes_only;
  transfer->answer_body.cap = request.max_body_bytes;
  CURL* e = transfer->easy.get();
  TransferOptions options;
  // The caller's choice: the sandbox takes each hop itself, as its own origin's request.
  options.follow_redirects = request.follow_redirects;
  options.connect_timeout_ms = limits_.connect_timeout_ms;
  // A stalled server, not a slow sound, is given up on; and no limit on the whole
  // transfer, which a long sound on a slow line may need.
  options.stall_seconds = limits_.stall_seconds;
  // The proxy the environment names, as a browser's would be; libcurl's HTTP version.
  set_up_transfer(e, options);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, transfer.get());
  if (request.may_connect) {
    transfer->may_connect = request.may_connect;
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, transfer.get());
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, before_request);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, transfer.get());
  }
  if (resolve_list_) {
    curl_easy_setopt(e, CURLOPT_RESOLVE, resolve_list_.get());
  }
  curl_easy_setopt(e, CURLOPT_PRIVATE, transfer.get());
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    transfer->body = request.body;
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, transfer->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer->body.size()));
    const std::string type =
        request.content_type.empty() ? "application/x-www-form-urlencoded" : request.content_type;
    if (!append_line(transfer->headers, ("Content-Type: " + type).c_str())) {
      return 0;
    }
  }
  for (const std::string& line : request.header_lines) {
    if (!append_line(transfer->headers, line.c_str())) {
      return 0;
    }
  }
  // libcurl would add "Expect: 100-continue" to larger POSTs; no browser sends it.
  if (!append_line(transfer->headers, "Expect:")) {
    return 0;
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, transfer->headers.get());
  if (curl_multi_add_handle(multi_.get(), e) != CURLM_OK) {
    return 0;
  }
  const int id = next_id_++;
  transfers_.emplace(id, std::move(transfer));
  return id;
}

void WebFetcher::set_resolve_list(std::vector<std::string> entries) {
  resolve_list_.reset();
  for (const std::string& entry : entries) {
    (void)append_line(resolve_list_, entry.c_str());
  }
}

void WebFetcher::cancel(int id) {
  const auto found = transfers_.find(id);
  if (found == transfers_.end()) {
    return;
  }
  std::unique_ptr<Transfer> transfer = std::move(found->second);
  transfers_.erase(found);
  // Out of the multi handle before the easy handle and its header list go with `transfer`.
  curl_multi_remove_handle(multi_.get(), transfer->easy.get());
}

void WebFetcher::socket_ready(int socket, bool readable, bool writable) {
  int running = 0;
  const int events = (readable ? CURL_CSELECT_IN : 0) | (writable ? CURL_CSELECT_OUT : 0);
  curl_multi_socket_action(multi_.get(), static_cast<curl_socket_t>(socket), events, &running);
  finish_completed();
}

void WebFetcher::timer_fired() {
  int running = 0;
  curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
  finish_completed();
}

void WebFetcher::finish_completed() {
  // Answers are handed out only after the fetcher's own bookkeeping is done: a Done may
  // start or cancel requests.
  std::vector<std::pair<Done, WebAnswer>> finished;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    const CURLcode result = message->data.result;
    CURL* easy = message->easy_handle;
    const auto found =
        std::find_if(transfers_.begin(), transfers_.end(),
                     [easy](const auto& entry) { return entry.second->easy.get() == easy; });
    if (found == transfers_.end()) {
      continue;
    }
    Transfer& transfer = *found->second;
    WebAnswer answer = std::move(transfer.answer);
    answer.body = std::move(transfer.answer_body.bytes);
    answer.transferred =
        (result == CURLE_OK && !transfer.answer_body.over_cap) || transfer.got_wanted;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
      answer.content_type = type;
    }
    const char* address = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address) {
      answer.connected_address = address;
    }
    const char* location = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      answer.location = location;
    }
    answer.headers = answer_headers(easy);
    answer.address_refused = transfer.address_refused;
    if (!answer.transferred || answer.address_refused) {
      answer.transferred = false;
      answer.body.clear();
      answer.headers.clear();
    }
    finished.emplace_back(std::move(transfer.done), std::move(answer));
    cancel(found->first);
  }
  for (auto& [done, answer] : finished) {
    if (done) {
      done(std::move(answer));
    }
  }
}

}  // namespace sonivo::webfetch
