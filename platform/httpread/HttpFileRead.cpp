#include "platform/httpread/HttpFileRead.h"

#include <utility>

#include "platform/curl/CurlHandles.h"
#include "platform/curl/CurlSetup.h"
#include "platform/curl/UserAgent.h"

namespace sonivo {
namespace {

HttpFileReadLimits& limits() {
  static HttpFileReadLimits current;
  return current;
}

}  // namespace

HttpFileReadLimits set_http_file_read_limits(const HttpFileReadLimits& new_limits) {
  return std::exchange(limits(), new_limits);
}

Bytes http_file_read(const Text& url) {
  if (url.empty()) {
    return Bytes();
  }
  const CurlEasy easy = new_curl_easy();
  if (!easy) {
    return Bytes();
  }
  // The address travels as its bytes; curl refuses what it cannot split.
  CurlList headers;
  for (const char* line : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"}) {
    append_line(headers, line);
  }

  CURL* e = easy.get();
  TransferOptions options;
  // The cover is wherever the address leads.
  options.follow_redirects = true;
  // The user interface stands still while the cover arrives: every wait is bounded.
  options.connect_timeout_ms = limits().connect_timeout_ms;
  options.stall_seconds = limits().stall_seconds;
  options.transfer_timeout_ms = limits().transfer_timeout_ms;
  // The toolkit's read speaks HTTP/1.0, through the proxy the environment names.
  options.http_version = HttpVersion::Http10;
  set_up_transfer(e, options);
  KeptBody body;
  body.cap = limits().max_body_bytes;
  keep_body_in(e, body);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, TOOLKIT_USER_AGENT);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  // Whatever the outcome, what arrived is the answer: an error page comes back as its
  // own bytes, a broken read or a body over the cap as the bytes kept until then.
  curl_easy_perform(e);
  return Bytes(std::move(body.bytes));
}

}  // namespace sonivo
