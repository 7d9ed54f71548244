/*
 * A loopback HTTP/1.1 server for tests that answers either a fixed Answer registered for a path or
 * a file-like content that may change from a given request on, with byte ranges and validators.
 * Faults can alter the status, the range handling and the way bytes go out: cut short, stalled,
 * held until release(), trickled or repeated endlessly. An acceptor thread starts one worker
 * thread per connection. Each worker loops over keep-alive requests: it reads one, records it
 * under mutex_, picks answer and fault, and delivers. mutex_ guards the answers, versions, faults,
 * the request record, open sockets and workers. The destructor stops, wakes, shuts down and joins
 * everything in that order.
 */
#include "tests/support/FaultServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include "tests/support/LoopbackSocket.h"
#include "text/AsciiCase.h"
#include "text/AsciiTrim.h"

namespace sonivo::testing {
namespace {

// IDLE_LIMIT_MS bounds the wait for request bytes, and STALL_LIMIT_MS and HOLD_LIMIT bound stall()
// and hold().
constexpr int IDLE_LIMIT_MS = 15000;
constexpr int STALL_LIMIT_MS = 10000;
constexpr auto HOLD_LIMIT = std::chrono::seconds(20);
// POLL_STEP_MS is the step between checks of stop_; TRICKLE_STEP_MS is the wait between trickled
// bytes.
constexpr int POLL_STEP_MS = 50;
constexpr int TRICKLE_STEP_MS = 100;
// Bodies go out in pieces of 256 KiB so large or generated contents are never built whole; endless
// delivery stops after 256 MiB.
constexpr int64_t STREAM_PIECE = 256 * 1024;
constexpr int64_t ENDLESS_LIMIT = int64_t{256} << 20;

// Reason phrase for a status; any status not listed is sent with "Status".
const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 416:
      return "Requested Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
  }
  return "Status";
}

// The path of a request target: up to its query, and without the scheme and host of the
// absolute form a proxy is sent.
std::string path_of(const std::string& target) {
  std::size_t start = 0;
  if (const auto scheme = target.find("://"); scheme != std::string::npos) {
    start = std::min(target.find('/', scheme + 3), target.size());
  }
  return target.substr(start, target.find('?', start) - start);
}

// "bytes=a-b" or "bytes=a-"; false for anything else (then the whole content is served).
bool parse_range(const std::string& value, int64_t length, int64_t& first, int64_t& last) {
  if (value.rfind("bytes=", 0) != 0) {
    return false;
  }
  const std::string bounds = value.substr(6);
  const auto dash = bounds.find('-');
  // Also refuses the suffix form "bytes=-500", so such requests get the whole content with 200.
  if (dash == std::string::npos || dash == 0) {
    return false;
  }
  first = std::stoll(bounds.substr(0, dash));
  // An open end runs to the last byte: "bytes=100-" on 1000 bytes gives 100..999. A stated end
  // past the content is clamped later in file_answer.
  last = dash + 1 < bounds.size() ? std::stoll(bounds.substr(dash + 1)) : length - 1;
  return true;
}

std::string content_range(int64_t first, int64_t last, const std::string& total) {
  return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + total;
}

}  // namespace

// An answer ready to send. The body is fetched through piece(at, count) so it can be streamed
// piece by piece; length is its total size.
struct FaultServer::Outgoing {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  int64_t length = 0;
  std::function<std::string(int64_t at, int64_t count)> piece;  // bytes of the body

  void set_body(std::string body) {
    length = static_cast<int64_t>(body.size());
    // The body is held through a shared pointer, so copies of the Outgoing share one string.
    piece = [held = std::make_shared<const std::string>(std::move(body))](int64_t at,
                                                                          int64_t count) {
      return held->substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    };
  }
  // Without a length, the body runs until the connection closes.
  std::string head(bool with_length) const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers) {
      out += name + ": " + value + "\r\n";
    }
    // Without Content-Length, "Connection: close" tells the client the body ends when the socket
    // closes.
    if (!with_length) {
      return out + "Connection: close\r\n\r\n";
    }
    return out + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }
};

std::string RecordedRequest::header(const std::string& name) const {
  // read_request stores header names lowercased, so the lookup lowercases too; an absent header
  // reads as "", which has_header tells apart from an empty value.
  const auto found = headers.find(ascii_lower(name));
  return found == headers.end() ? std::string() : found->second;
}

bool RecordedRequest::has_header(const std::string& name) const {
  return headers.count(ascii_lower(name)) > 0;
}

// No version is set, so paths without a registered answer get 404 (see answer_for).
FaultServer::FaultServer() : max_requests_(20000) {
  start();
}

FaultServer::FaultServer(std::string content, int max_requests) : max_requests_(max_requests) {
  const auto length = static_cast<int64_t>(content.size());
  versions_[0] = Version{std::make_shared<const std::string>(std::move(content)), length, {}, {}};
  start();
}

// Null content makes slice() generate pattern bytes, so any length can be served without holding
// it.
FaultServer::FaultServer(int64_t length, int max_requests) : max_requests_(max_requests) {
  versions_[0] = Version{nullptr, length, {}, {}};
  start();
}

FaultServer::~FaultServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Wakes any worker waiting in hold() so it sees stop_.
  released_changed_.notify_all();
  if (acceptor_.joinable()) {
    acceptor_.join();
  }
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Shutting sockets down unblocks workers stuck in reads or writes. They are joined outside the
    // lock because serve() takes mutex_ before it exits.
    for (const int fd : open_fds_) {
      ::shutdown(fd, SHUT_RDWR);
    }
    workers.swap(workers_);
  }
  for (auto& worker : workers) {
    worker.join();
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
  }
}

char FaultServer::pattern_byte(int64_t offset) {
  // One byte per offset, so tests can compute the expected bytes of any slice: offset 0 gives 17
  // and offset 1 gives 148. The (offset >> 12) term shifts the sequence every 4096 bytes.
  return static_cast<char>((offset * 131 + (offset >> 12) * 7 + 17) & 0xFF);
}

std::string FaultServer::pattern(int64_t offset, int64_t count) {
  std::string out(static_cast<std::size_t>(count), '\0');
  for (int64_t i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i)] = pattern_byte(offset + i);
  }
  return out;
}

std::string FaultServer::host() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void FaultServer::answer(const std::string& path, Answer answer, const Fault& fault) {
  std::lock_guard lock(mutex_);
  // Keyed by the target's path without its query; a later answer for the same path replaces the
  // earlier one along with its fault.
  answers_.insert_or_assign(path, PathAnswer{std::move(answer), fault});
}

void FaultServer::set_validators(std::string etag, std::string last_modified) {
  std::lock_guard lock(mutex_);
  versions_[0].etag = std::move(etag);
  versions_[0].last_modified = std::move(last_modified);
}

void FaultServer::change_content_at(int request, std::string content, std::string etag,
                                    std::string last_modified) {
  std::lock_guard lock(mutex_);
  const auto length = static_cast<int64_t>(content.size());
  versions_[request] = Version{std::make_shared<const std::string>(std::move(content)), length,
                               std::move(etag), std::move(last_modified)};
}

void FaultServer::set_fault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  default_fault_ = fault;
}

void FaultServer::set_fault_at(int request, const Fault& fault) {
  std::lock_guard lock(mutex_);
  // A fault for one request index overrides both the path's fault and the default.
  faults_at_[request] = fault;
}

void FaultServer::clear_faults() {
  std::lock_guard lock(mutex_);
  default_fault_ = Fault::None;
  faults_at_.clear();
}

void FaultServer::release() {
  {
    std::lock_guard lock(mutex_);
    // Stays set, so every later hold passes at once.
    released_ = true;
  }
  released_changed_.notify_all();
}

std::vector<RecordedRequest> FaultServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FaultServer::range_log() const {
  std::vector<std::string> log;
  // One entry per recorded request, with "" where no Range was sent.
  for (const auto& request : requests()) {
    const auto found = request.headers.find("range");
    log.push_back(found == request.headers.end() ? std::string() : found->second);
  }
  return log;
}

FaultServer::Version FaultServer::version_for(int request) const {
  std::lock_guard lock(mutex_);
  // upper_bound finds the first version keyed after the request, and prev gives the one in force.
  // With versions at 0 and 3, request 2 gets version 0 and request 3 gets version 3. A version
  // keyed at or below the index must exist.
  auto found = versions_.upper_bound(request);
  return std::prev(found)->second;
}

std::string FaultServer::slice(const Version& version, int64_t offset, int64_t count) {
  // Both bounds are clamped to the content: length 10, offset 8, count 5 yields 2 bytes.
  offset = std::clamp<int64_t>(offset, 0, version.length);
  count = std::clamp<int64_t>(count, 0, version.length - offset);
  if (!version.content) {
    return pattern(offset, count);
  }
  return version.content->substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// Called last in each constructor, so versions_ is set before any connection is accepted.
void FaultServer::start() {
  const LoopbackListener listener = listen_on_loopback();
  listen_fd_ = listener.fd;
  port_ = listener.port;
  acceptor_ = std::thread([this] { accept_loop(); });
}

void FaultServer::accept_loop() {
  while (!stop_) {
    // accept_within returns within POLL_STEP_MS, which lets the loop see stop_.
    const int fd = accept_within(listen_fd_, POLL_STEP_MS);
    if (fd < 0) {
      continue;
    }
    // Disabling Nagle's delay makes small writes such as heads and trickled bytes leave at once.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Each request records its connection number, so tests can tell whether a connection was
    // reused.
    const int connection = ++connections_;
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

void FaultServer::serve(int fd, int connection) {
  // Kept across requests because read_head may already have read bytes of the next request.
  std::string buffer;
  bool open = true;
  while (open && !stop_) {
    RecordedRequest request;
    request.connection = connection;
    if (!read_request(fd, buffer, request)) {
      break;
    }
    int index = 0;
    {
      std::lock_guard lock(mutex_);
      // The request's index in requests_, across all connections, selects its version and
      // per-request fault. Past max_requests_, the connection is dropped unanswered and
      // unrecorded.
      index = static_cast<int>(requests_.size());
      if (index >= max_requests_) {
        break;
      }
      requests_.push_back(request);
    }
    const auto [answer, fault] = answer_for(index, request);
    open = deliver(fd, answer, fault);
  }
  std::lock_guard lock(mutex_);
  std::erase(open_fds_, fd);
  ::close(fd);
}

// Reads the next request of the connection, its body included; false when the client left
// or fell silent first.
bool FaultServer::read_request(int fd, std::string& buffer, RecordedRequest& request) {
  // Gives the offset of the blank line "\r\n\r\n"; adding 4 takes it into the head.
  const std::size_t end_of_head = read_head(fd, buffer, IDLE_LIMIT_MS, &stop_);
  if (end_of_head == std::string::npos) {
    return false;
  }
  request.head = buffer.substr(0, end_of_head + 4);
  buffer.erase(0, end_of_head + 4);

  std::size_t line_end = request.head.find("\r\n");
  const std::string request_line = request.head.substr(0, line_end);
  const auto space = request_line.find(' ');
  request.method = request_line.substr(0, space);
  // In "GET /a HTTP/1.1", the method runs to the first space and the target lies between the first
  // and last spaces.
  request.target = request_line.substr(space + 1, request_line.rfind(' ') - space - 1);
  // Walks the header lines up to the final blank line; lines without ':' are skipped, and a
  // repeated header keeps its last value.
  while (line_end + 4 < request.head.size()) {
    const auto next = request.head.find("\r\n", line_end + 2);
    const std::string line = request.head.substr(line_end + 2, next - line_end - 2);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      request.headers[ascii_lower(line.substr(0, colon))] =
          std::string(trim_ascii(line.substr(colon + 1)));
    }
    line_end = next;
  }

  // A missing or unreadable Content-Length counts as 0, so no body is read.
  const std::size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
  while (buffer.size() < length) {
    if (!read_more(fd, buffer, IDLE_LIMIT_MS, &stop_)) {
      return false;
    }
  }
  request.body = buffer.substr(0, length);
  buffer.erase(0, length);
  return true;
}

std::pair<FaultServer::Outgoing, Fault> FaultServer::answer_for(int request,
                                                                const RecordedRequest& seen) const {
  // The default fault applies unless the path has an answer, which brings its own fault; a
  // per-request fault beats both. With no path answer and no versions, the answer is 404.
  Fault fault;
  std::optional<Answer> fixed;
  {
    std::lock_guard lock(mutex_);
    fault = default_fault_;
    const auto found = answers_.find(path_of(seen.target));
    if (found != answers_.end()) {
      fixed = found->second.answer;
      fault = found->second.fault;
    } else if (versions_.empty()) {
      fixed = Answer("not here", "text/plain", 404);
    }
    if (const auto at = faults_at_.find(request); at != faults_at_.end()) {
      fault = at->second;
    }
  }
  if (!fixed || fault.status != 0) {
    // A fault with a status wins even over a fixed answer. file_answer then returns before it uses
    // the version, so an empty Version is enough.
    return {file_answer(seen, fault, fixed ? Version{} : version_for(request)), fault};
  }
  Outgoing answer;
  answer.status = fixed->status;
  answer.reason = reason_of(fixed->status);
  if (!fixed->type.empty()) {
    answer.headers.emplace_back("Content-Type", fixed->type);
  }
  answer.headers.insert(answer.headers.end(), fixed->headers.begin(), fixed->headers.end());
  answer.set_body(std::move(fixed->body));
  return {std::move(answer), fault};
}

FaultServer::Outgoing FaultServer::file_answer(const RecordedRequest& request, const Fault& fault,
                                               const Version& version) {
  const int64_t length = version.length;
  Outgoing answer;
  if (fault.status != 0) {
    answer.status = fault.status;
    // Empty C strings in the fault mean "use the default": the standard reason and no
    // Content-Type.
    answer.reason = *fault.reason != '\0' ? fault.reason : reason_of(fault.status);
    if (*fault.type != '\0') {
      answer.headers.emplace_back("Content-Type", fault.type);
    }
    answer.set_body(fault.body);
    return answer;
  }
  auto validators = [&] {
    if (!version.etag.empty()) {
      answer.headers.emplace_back("ETag", version.etag);
    }
    if (!version.last_modified.empty()) {
      answer.headers.emplace_back("Last-Modified", version.last_modified);
    }
  };
  const auto range_header = request.headers.find("range");
  int64_t first = 0;
  int64_t last = 0;
  // A Range that is ignored by the fault, absent or unparseable yields the whole content with 200.
  const bool ranged = !fault.ignore_range && range_header != request.headers.end() &&
                      parse_range(range_header->second, length, first, last);
  if (!ranged) {
    answer.headers.emplace_back("Content-Type", "application/octet-stream");
    validators();
    answer.length = length;
    answer.piece = [version](int64_t at, int64_t count) {
      return FaultServer::slice(version, at, count);
    };
    return answer;
  }
  if (fault.refuse_range || first >= length) {
    answer.status = 416;
    answer.reason = "Requested Range Not Satisfiable";
    if (!fault.star_total) {
      answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(length));
    }
    if (fault.refusal_validators) {
      validators();
    }
    if (*fault.refusal_type != '\0') {
      answer.headers.emplace_back("Content-Type", fault.refusal_type);
    }
    answer.set_body(fault.refusal_body);
    return answer;
  }
  // Example: 1000 bytes, "bytes=900-1999": count 100, bytes 900..999. With shift 50, start is 950
  // and end min(1049, 999) = 999, so 50 bytes go out. The stated shifts and total_growth change
  // only the Content-Range header.
  const int64_t count = std::min(last, length - 1) - first + 1;
  const int64_t start = std::min(first + fault.shift, length - 1);
  const int64_t end = std::min(start + count - 1, length - 1);
  answer.status = 206;
  answer.reason = "Partial Content";
  validators();
  if (fault.content_range) {
    const std::string total = fault.star_total ? "*" : std::to_string(length + fault.total_growth);
    answer.headers.emplace_back(
        "Content-Range",
        content_range(start + fault.stated_start_shift, end + fault.stated_end_shift, total));
  }
  std::string body = slice(version, start, end - start + 1);
  // A negative extra_bytes trims the body's tail; a positive one appends 'X' bytes, so the body no
  // longer matches the stated length.
  if (fault.extra_bytes < 0) {
    const auto cut = static_cast<std::size_t>(-fault.extra_bytes);
    body.resize(body.size() > cut ? body.size() - cut : 0);
  } else {
    body.append(static_cast<std::size_t>(fault.extra_bytes), 'X');
  }
  answer.set_body(std::move(body));
  return answer;
}

// Sends the answer as the fault has it go out; false when the connection is to be closed.
bool FaultServer::deliver(int fd, const Outgoing& answer, const Fault& fault) {
  // Silent sends nothing at all before stalling.
  if (fault.delivery == Delivery::Silent) {
    stall(fd);
    return false;
  }
  const bool cut = fault.delivery == Delivery::Close || fault.delivery == Delivery::Stall ||
                   fault.delivery == Delivery::Hold || fault.delivery == Delivery::Trickle;
  // Bytes sent before the fault acts: the smaller of cut_percent of the length and cut_bytes.
  // Length 1000, 50% and 300 give 300.
  const int64_t sent_first =
      cut ? std::min(answer.length * fault.cut_percent / 100, fault.cut_bytes) : answer.length;
  auto send_body = [&](std::string out, int64_t from, int64_t to) {
    // out carries the head into the first write; the loop also runs once for an empty body so the
    // head still goes out. A 600 KiB body goes as 256, 256 and 88 KiB.
    for (int64_t at = from; at < to || !out.empty(); at += STREAM_PIECE) {
      out += answer.piece(at, std::min(STREAM_PIECE, to - at));
      if (!send_all(fd, out)) {
        return false;
      }
      out.clear();
    }
    return true;
  };
  if (fault.delivery == Delivery::Hold) {
    // Counted before any byte is sent.
    ++holds_;
  }
  // Only Endless omits Content-Length, since its body has no fixed end.
  if (!send_body(answer.head(fault.delivery != Delivery::Endless), 0, sent_first)) {
    return false;
  }
  switch (fault.delivery) {
    case Delivery::Whole:
      return true;
    case Delivery::Close:
      return false;
    case Delivery::Stall:
    case Delivery::Silent:
      stall(fd);
      return false;
    case Delivery::Hold:
      hold();
      // After release, the rest goes out from where the cut stopped, unless the server is
      // stopping.
      return !stop_ && send_body({}, sent_first, answer.length);
    case Delivery::Trickle:
      // One byte per step. Client data arriving meanwhile is read and discarded, and a closed read
      // ends the delivery.
      for (int64_t at = sent_first; at < answer.length && !stop_; ++at) {
        char sink[4096];
        if (wait_readable(fd, TRICKLE_STEP_MS, &stop_) && ::recv(fd, sink, sizeof sink, 0) <= 0) {
          return false;  // the client left
        }
        if (!send_all(fd, answer.piece(at, 1))) {
          return false;
        }
      }
      return true;
    case Delivery::Endless:
      // The body has already gone out once; it is repeated until 256 MiB or stop. The zero-length
      // check keeps an empty body from looping forever. Returning false closes the socket, which
      // ends the unbounded body.
      for (int64_t sent = answer.length; sent < ENDLESS_LIMIT && answer.length > 0 && !stop_;
           sent += answer.length) {
        if (!send_body({}, 0, answer.length)) {
          break;
        }
      }
      return false;
  }
  // Reached only if delivery holds a value not named above.
  return false;
}

// Holds the answer back until the client gives up on it (or the limit passes).
void FaultServer::stall(int fd) {
  // Reads and discards client data until the client closes, the server stops or the limit passes;
  // only the timeout counts in gave_up_.
  ++stalls_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STALL_LIMIT_MS);
  char sink[4096];
  while (!stop_ && std::chrono::steady_clock::now() < until) {
    if (wait_readable(fd, POLL_STEP_MS, &stop_)) {
      if (::recv(fd, sink, sizeof sink, 0) <= 0) {
        return;
      }
    }
  }
  if (!stop_) {
    ++gave_up_;
  }
}

// Waits for release() (or the server's end, or the limit) before the rest goes out.
void FaultServer::hold() {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns false only on timeout, which is counted as giving up.
  if (!released_changed_.wait_for(lock, HOLD_LIMIT, [this] { return released_ || stop_; })) {
    ++gave_up_;
  }
}

}  // namespace sonivo::testing
