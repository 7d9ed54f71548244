/*
 * Reads an address with libcurl's own URL parser and keeps only its scheme, host and port, with
 * scheme and host lowercased. Only http and https give an origin. The part helper copies each
 * piece out of libcurl's buffer and frees it, so callers hold plain strings.
 */
#include "sandbox/Origin.h"

#include <cstdlib>

#include "platform/curl/CurlHandles.h"
#include "text/AsciiCase.h"

namespace sonivo::sandbox {
namespace {

// A part of a parsed address, or nothing when libcurl has none.
std::optional<std::string> part(const CurlUrl& url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url.get(), which, &text, flags) != CURLUE_OK || text == nullptr) {
    return std::nullopt;
  }
  std::string copy(text);
  // The copy is made first because the text belongs to libcurl and is released here.
  curl_free(text);
  return copy;
}

}  // namespace

std::string Origin::text() const {
  return scheme + "://" + host + ":" + std::to_string(port);
}

std::optional<Origin> origin_of(const std::string& url) {
  CurlUrl parsed = new_curl_url();
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::optional<std::string> scheme = part(parsed, CURLUPART_SCHEME);
  const std::optional<std::string> host = part(parsed, CURLUPART_HOST);
  const std::optional<std::string> port = part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || host->empty()) {
    return std::nullopt;
  }
  Origin origin{ascii_lower(*scheme), ascii_lower(*host), std::strtol(port->c_str(), nullptr, 10)};
  if (origin.scheme != "http" && origin.scheme != "https") {
    return std::nullopt;
  }
  return origin;
}

}  // namespace sonivo::sandbox
