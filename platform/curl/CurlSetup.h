#pragma once
// What the program's libcurl clients (platform/inet, xmlhttp, httpread, webfetch) share,
// set on an easy handle in one place, so that each client states only where it differs
// and why.
//
// Every client fetches http and https only, redirects included: the addresses come from
// pages and movies and must reach neither a local file nor another protocol. None lets
// libcurl raise signals: it runs inside a program with threads of its own.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace sonivo {

enum class HttpVersion {
  LibcurlDefault,  // HTTP/1.1, or HTTP/2 where a TLS server offers it
  Http10,
  Http11,
};

struct TransferOptions {
  // Redirects followed by libcurl, at most `max_redirects` hops; false: a redirect is the
  // answer, for the caller to follow or not.
  bool follow_redirects = false;
  long max_redirects = 10;
  // Name lookup, TCP and the TLS handshake; 0: libcurl's own limit (300 s).
  long connect_timeout_ms = 0;
  // Given up after this many seconds below one byte a second; 0: never.
  long stall_seconds = 0;
  // The whole transfer; 0: no limit.
  long transfer_timeout_ms = 0;
  // Null: whatever proxy the environment names (http_proxy and the like); "": none, whatever
  // the environment says; otherwise that proxy.
  const char* proxy = nullptr;
  HttpVersion http_version = HttpVersion::LibcurlDefault;
};

// Sets what every client shares and what `options` says on `easy`; an option left at its
// default is not set at all, so libcurl's own behaviour stands.
void set_up_transfer(CURL* easy, const TransferOptions& options);

// A body kept in memory up to `cap` bytes. The delivery that would pass the cap is not kept
// and ends the transfer (libcurl reports CURLE_WRITE_ERROR); `over_cap` tells that end from
// the others. What each client makes of such an end is its own.
struct KeptBody {
  std::string bytes;
  std::size_t cap = 0;
  bool over_cap = false;
};

// A CURLOPT_WRITEFUNCTION for a KeptBody given as its CURLOPT_WRITEDATA.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* body);

// Installs keep_body for `body` on `easy`.
void keep_body_in(CURL* easy, KeptBody& body);

}  // namespace sonivo
