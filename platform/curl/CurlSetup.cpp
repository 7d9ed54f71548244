/*
 * Applies a TransferOptions to an easy handle and keeps a response body in a KeptBody under its
 * cap; keep_body_in stores the KeptBody's address, so the KeptBody must outlive the transfer.
 */
#include "platform/curl/CurlSetup.h"

namespace sonivo {
namespace {

constexpr char WEB_PROTOCOLS[] = "http,https";

long curl_http_version(HttpVersion version) {
  // LibcurlDefault is filtered out before this is called; Http11 and any other value give 1.1.
  return version == HttpVersion::Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1;
}

}  // namespace

void set_up_transfer(CURL* easy, const TransferOptions& options) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, WEB_PROTOCOLS);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, WEB_PROTOCOLS);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.max_redirects);
  if (options.connect_timeout_ms > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  }
  if (options.stall_seconds > 0) {
    // A floor of one byte a second held for stall_seconds: with 30, a transfer that stays below
    // that rate for 30 seconds, for example one that receives nothing, is aborted.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
  }
  if (options.transfer_timeout_ms > 0) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.transfer_timeout_ms);
  }
  if (options.proxy != nullptr) {
    curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy);
  }
  if (options.http_version != HttpVersion::LibcurlDefault) {
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, curl_http_version(options.http_version));
  }
}

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* body) {
  auto* kept = static_cast<KeptBody*>(body);
  const std::size_t n = size * count;
  // Checked before appending: with cap 100 and 90 bytes kept, a 20-byte delivery would make 110,
  // so nothing is kept and 0 comes back, which libcurl takes as a failed write; a cap of 0 refuses
  // any nonempty delivery.
  if (kept->bytes.size() + n > kept->cap) {
    kept->over_cap = true;
    return 0;
  }
  kept->bytes.append(data, n);
  return n;
}

void keep_body_in(CURL* easy, KeptBody& body) {
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
}

}  // namespace sonivo
