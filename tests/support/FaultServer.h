#pragma once
// The misbehaving HTTP test server: a loopback HTTP/1.1 server of our own that serves one
// file with Range support, and fixed answers by path, and misbehaves, request by request,
// as a row of the fault table says. Raw sockets, so that it can also cut a body short,
// hold an answer back or never answer, and keep every request byte for byte, which no HTTP
// server library lets a test do. Each connection is served on its own thread, with
// keep-alive. Bounded: it answers at most `max_requests` requests, closes a connection idle
// for 15 s, stalls an answer at most 10 s and holds one at most 20 s, sends an endless body
// at most 256 MB long, and stops with the object.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Answer.h"

namespace sonivo::testing {

// How the bytes of an answer go out.
enum class Delivery {
  Whole,    // all of them; the connection stays open for the next request
  Close,    // the head and the body's first bytes (the row's cut), then the connection closed
  Stall,    // the head and the body's first bytes, then nothing until the client leaves
  Hold,     // the head and the body's first bytes, the rest once the test calls release()
  Silent,   // nothing at all until the client leaves
  Endless,  // the head without a length, then the body over and over until the client leaves
  Trickle,  // the head and the body's first bytes, then one byte every 100 ms
};

// One way of answering, as data: a new misbehaviour is a new row of these fields, not new
// code. A field left out keeps that part of the answer correct.
struct Fault {
  const char* name = "None";
  // A fixed answer instead of the file: status (0: none), reason phrase, type and body.
  int status = 0;
  const char* reason = "";
  const char* type = "";
  const char* body = "";
  // How the file answers a Range.
  bool ignore_range = false;      // 200 with the whole file, whatever the Range asks
  bool refuse_range = false;      // 416 as though every range lay past the end
  bool star_total = false;        // a total of "*"; a 416 then states no Content-Range
  bool content_range = true;      // a 206 states its Content-Range
  int64_t shift = 0;              // the range served begins this many bytes after the one asked
  int64_t extra_bytes = 0;        // body bytes beyond (negative: short of) the range stated
  int64_t total_growth = 0;       // added to the total the Content-Range states
  const char* refusal_type = "";  // the body of a 416, and its type
  const char* refusal_body = "";
  bool refusal_validators = false;  // a 416 carries the file's ETag and Last-Modified too
  // Added to the first and last byte a 206's Content-Range states; its body stays the
  // range's.
  int64_t stated_start_shift = 0;
  int64_t stated_end_shift = 0;
  // How the answer goes out; Close, Stall and Hold send the share `cut_percent` of the
  // body, at most `cut_bytes`, before they misbehave.
  Delivery delivery = Delivery::Whole;
  int cut_percent = 100;
  int64_t cut_bytes = std::numeric_limits<int64_t>::max();

  // The rows the tests name; defined below the struct, since they are of its type.
  static const Fault None;            // 206 with the range asked for; past the end, 416
  static const Fault Whole200;        // 200 with the whole content, whatever the Range
  static const Fault NotFound404;     // 404 with the reason phrase "File Not Here"
  static const Fault TotalStar;       // 206 ".../*"; past the end, 416 without Content-Range
  static const Fault NoContentRange;  // 206 with the range's bytes but no Content-Range
  static const Fault WrongStart;      // 206 whose Content-Range and body start 100 bytes late
  static const Fault BodyShort;       // 206 whose body is 100 bytes shorter than stated
  static const Fault BodyLong;        // 206 whose body is 100 bytes longer than stated
  static const Fault TotalChanges;    // 206 whose Content-Range states a total 1000 larger
  static const Fault Refuse416;       // 416 although the range lies inside the content
  static const Fault Html416;         // past the end, 416 with an HTML page as its body
  static const Fault DropMidBody;     // 206 headers, half of the body, connection closed
  static const Fault Stall;           // 206 headers and 100 bytes of the body, then nothing
  static const Fault Unavailable503;  // 503 "Service Unavailable"
  static const Fault Error500AsDone;  // 500 whose reason is "下载完毕", a finished download's text
  static const Fault Silent;          // no answer at all
  static const Fault Trickle;         // the head, then the body one byte every 100 ms
};

inline constexpr Fault Fault::None{};
inline constexpr Fault Fault::Whole200{.name = "Whole200", .ignore_range = true};
inline constexpr Fault Fault::NotFound404{.name = "NotFound404",
                                          .status = 404,
                                          .reason = "File Not Here",
                                          .type = "text/html",
                                          .body = "<html><body>not here</body></html>"};
inline constexpr Fault Fault::TotalStar{.name = "TotalStar", .star_total = true};
inline constexpr Fault Fault::NoContentRange{.name = "NoContentRange", .content_range = false};
inline constexpr Fault Fault::WrongStart{.name = "WrongStart", .shift = 100};
inline constexpr Fault Fault::BodyShort{.name = "BodyShort", .extra_bytes = -100};
inline constexpr Fault Fault::BodyLong{.name = "BodyLong", .extra_bytes = 100};
inline constexpr Fault Fault::TotalChanges{.name = "TotalChanges", .total_growth = 1000};
inline constexpr Fault Fault::Refuse416{.name = "Refuse416", .refuse_range = true};
inline constexpr Fault Fault::Html416{
    .name = "Html416",
    .refusal_type = "text/html",
    .refusal_body =
        "<html><head><title>416</title></head><body>Range Not Satisfiable</body></html>"};
inline constexpr Fault Fault::DropMidBody{
    .name = "DropMidBody", .delivery = Delivery::Close, .cut_percent = 50};
inline constexpr Fault Fault::Stall{.name = "Stall", .delivery = Delivery::Stall, .cut_bytes = 100};
inline constexpr Fault Fault::Unavailable503{
    .name = "Unavailable503", .status = 503, .reason = "Service Unavailable", .body = "busy"};
inline constexpr Fault Fault::Error500AsDone{
    .name = "Error500AsDone", .status = 500, .reason = "下载完毕", .body = "failed"};
inline constexpr Fault Fault::Silent{.name = "Silent", .delivery = Delivery::Silent};
inline constexpr Fault Fault::Trickle{
    .name = "Trickle", .delivery = Delivery::Trickle, .cut_bytes = 0};

// The first `bytes` of the body now, the rest once the test calls release().
constexpr Fault held_after(int64_t bytes) {
  return {.name = "held", .delivery = Delivery::Hold, .cut_bytes = bytes};
}

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // by lower-case name
  int connection = 0;                          // numbered from 1 in the order accepted
  std::string head;  // request line and header lines as sent, up to and with the empty line
  std::string body;  // as many bytes as Content-Length announced

  std::string request_line() const { return head.substr(0, head.find("\r\n")); }
  // The value of the header line named `name` (letter case ignored), or empty.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

class FaultServer {
 public:
  // No file: a path without an answer of its own gets 404.
  FaultServer();
  explicit FaultServer(std::string content, int max_requests = 20000);
  // A content of `length` bytes made by pattern_byte, never held in memory.
  explicit FaultServer(int64_t length, int max_requests = 20000);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  static char pattern_byte(int64_t offset);
  static std::string pattern(int64_t offset, int64_t count);

  int port() const { return port_; }
  std::string host() const;  // "127.0.0.1:<port>"
  std::string url() const { return url("/file.bin"); }
  std::string url(const std::string& path) const { return "http://" + host() + path; }

  // `path` (the target up to its query) gets `answer` instead of the file, going out as
  // `fault` has it unless the request has a fault of its own (set_fault_at).
  void answer(const std::string& path, Answer answer, const Fault& fault = Fault::None);

  // ETag and Last-Modified values sent with every 200 and 206 answer (a 416 carries none
  // unless its fault says so); an empty value sends no header. They describe the content
  // served from request 0 on.
  void set_validators(std::string etag, std::string last_modified);
  // From the request-th request on (counted from 0), the file is another: `content`, with
  // these validators. Stands in for a file replaced on the server.
  void change_content_at(int request, std::string content, std::string etag = {},
                         std::string last_modified = {});

  void set_fault(const Fault& fault);                  // for every request without its own
  void set_fault_at(int request, const Fault& fault);  // for the request-th one, from 0
  void clear_faults();
  // Lets every held answer, and every one held from now on, go out whole.
  void release();

  std::vector<RecordedRequest> requests() const;
  std::vector<std::string> range_log() const;  // each request's Range value, "" if none
  int connections() const { return connections_; }
  // Stalled answers begun so far, counted once their first bytes went out; a test's clock
  // can jump ahead by it.
  int stalls() const { return stalls_; }
  // Held answers begun so far, counted before their first bytes go out, so that whoever
  // has received those bytes sees the count.
  int holds() const { return holds_; }
  // Stalled or held answers the server ended itself, its limit reached.
  int gave_up() const { return gave_up_; }

 private:
  struct Outgoing;
  struct PathAnswer {
    Answer answer;
    Fault fault;
  };
  // One version of the served file.
  struct Version {
    std::shared_ptr<const std::string> content;  // null: the pattern
    int64_t length = 0;
    std::string etag;
    std::string last_modified;
  };

  void start();
  void accept_loop();
  void serve(int fd, int connection);
  bool read_request(int fd, std::string& buffer, RecordedRequest& request);
  // The answer to the request-th request, and how it goes out.
  std::pair<Outgoing, Fault> answer_for(int request, const RecordedRequest& seen) const;
  Version version_for(int request) const;
  static std::string slice(const Version& version, int64_t offset, int64_t count);
  static Outgoing file_answer(const RecordedRequest& request, const Fault& fault,
                              const Version& version);
  bool deliver(int fd, const Outgoing& answer, const Fault& fault);
  void stall(int fd);
  void hold();

  int max_requests_;

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> stalls_{0};
  std::atomic<int> holds_{0};
  std::atomic<int> gave_up_{0};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::vector<RecordedRequest> requests_;
  Fault default_fault_ = Fault::None;
  std::map<int, Fault> faults_at_;
  std::map<int, Version> versions_;  // by the first request that sees each; none: no file
  std::map<std::string, PathAnswer> answers_;
  std::condition_variable released_changed_;
  bool released_ = false;
};

}  // namespace sonivo::testing
