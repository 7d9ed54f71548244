/*
 * Serves a WinINet-style set of calls over libcurl, keeping every session, connection and request
 * in a map under a numbered handle, each kind as one alternative of the stored object. A
 * connection holds its session, and a request its connection, by shared pointer, so closing a
 * parent handle leaves its children working. The calls run in order: internet_open,
 * internet_connect, http_open_request, then http_send_request, which follows GET redirects hop by
 * hop and adds the stored cookies on each hop. Reads need a transfer that a send has started, the
 * header query needs an answered send, and internet_set_cookie fills the store that later hops
 * read.
 */
#include "platform/inet/CurlInet.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/curl/CurlHandles.h"
#include "platform/curl/RedirectStatus.h"
#include "platform/inet/CookieStore.h"
#include "platform/inet/ProxyList.h"
#include "text/AsciiCase.h"
#include "text/Lines.h"
#include "text/PercentEncoding.h"

namespace sonivo {
namespace {

bool has_header(const std::vector<std::string>& lines, std::string_view name_colon) {
  for (const std::string& line : lines) {
    if (starts_with_ignoring_ascii_case(line, name_colon)) {
      return true;
    }
  }
  return false;
}

// The block's lines; empty lines carry nothing.
std::vector<std::string> split_header_block(std::string_view block) {
  std::vector<std::string> lines;
  for (const std::string_view line : split_lines(block)) {
    if (!line.empty()) {
      lines.emplace_back(line);
    }
  }
  return lines;
}

// Bytes a URL cannot carry as they are; everything else goes out unchanged.
std::string escaped_object_name(std::string_view object_name) {
  const std::string escaped = percent_encode(object_name, is_visible_ascii);
  // A name without a leading slash gets one, so "x.html" becomes "/x.html"; the escaping runs
  // first and leaves "/" as it is, since it is visible ASCII.
  if (object_name.empty() || object_name.front() != '/') {
    return '/' + escaped;
  }
  return escaped;
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string path;
};

bool split_url(const std::string& url, UrlParts& parts) {
  const CurlUrl handle = new_curl_url();
  if (!handle) {
    return false;
  }
  // CURLU_PATH_AS_IS keeps dot segments such as "/a/../b" unresolved, so the path is used as it
  // was sent.
  bool ok = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) == CURLUE_OK;
  char* part = nullptr;
  // Once one step fails, the later parts are not read and ok stays false; each part libcurl hands
  // out is freed after it is copied.
  auto take = [&](CURLUPart which, std::string& into) {
    if (ok && curl_url_get(handle.get(), which, &part, 0) == CURLUE_OK && part) {
      into = part;
      curl_free(part);
    } else {
      ok = false;
    }
  };
  take(CURLUPART_SCHEME, parts.scheme);
  take(CURLUPART_HOST, parts.host);
  take(CURLUPART_PATH, parts.path);
  // A URL that parses but has no host still fails the split.
  return ok && !parts.host.empty();
}

// The address a request goes to first: the connection's server, its port unless it is
// the scheme's own, and the object name escaped.
std::string request_url(bool secure, const std::string& server, InternetPort port,
                        const std::string& object_name) {
  const InternetPort scheme_port =
      secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (port == INTERNET_DEFAULT_PORT) {
    port = scheme_port;
  }
  return std::string(secure ? "https://" : "http://") + server +
         (port == scheme_port ? "" : ":" + std::to_string(port)) + escaped_object_name(object_name);
}

// The header lines of one hop: the caller's, with the cookies stored for the hop's address
// added to the caller's Cookie line or on one of their own.
std::vector<std::string> hop_header_lines(std::vector<std::string> lines,
                                          const std::string& stored_cookies, bool has_body) {
  // Only the first Cookie line gets the stored cookies: a caller line "Cookie: a=1" with stored
  // "b=2" becomes "Cookie: a=1; b=2".
  if (!stored_cookies.empty()) {
    bool merged = false;
    for (std::string& line : lines) {
      if (starts_with_ignoring_ascii_case(line, "cookie:")) {
        line += "; " + stored_cookies;
        merged = true;
        break;
      }
    }
    if (!merged) {
      lines.push_back("Cookie: " + stored_cookies);
    }
  }
  // Only what the caller asked for goes out: no header that libcurl would add itself.
  if (!has_header(lines, "accept:")) {
    // An empty "Name:" line makes libcurl drop the header it would add itself; "Expect:" always
    // goes, so a body is sent without waiting for a 100 Continue.
    lines.push_back("Accept:");
  }
  if (has_body && !has_header(lines, "content-type:")) {
    lines.push_back("Content-Type:");
  }
  lines.push_back("Expect:");
  return lines;
}

enum class RedirectStep {
  Answer,  // the redirect is the answer itself
  Follow,
  Refuse,
};

// What a redirect from an address of `from_scheme` to `next` leads to.
RedirectStep redirect_step(const std::string& from_scheme, const std::string& next) {
  UrlParts target;
  // An unparsable target or one outside http and https is not followed, and the 3xx itself is
  // returned to the caller.
  if (!split_url(next, target) || (target.scheme != "http" && target.scheme != "https")) {
    return RedirectStep::Answer;
  }
  if (from_scheme == "https" && target.scheme != "https") {
    // Going on in clear would send the secure address (in the Referer) and the cookies
    // unprotected: the request fails instead, as WinINet's does without its
    // ignore-redirect-to-http flag.
    return RedirectStep::Refuse;
  }
  return RedirectStep::Follow;
}

}  // namespace

CurlInet::CurlInet(InetSettings settings) : settings_(std::move(settings)) {}

CurlInet::~CurlInet() = default;

InternetHandle CurlInet::add(Object object) {
  // Handles come from a counter that only rises, so a closed handle's number is not given to the
  // next object.
  InternetHandle handle = next_handle_++;
  handles_.emplace(handle, std::move(object));
  return handle;
}

template <typename T>
T* CurlInet::find(InternetHandle handle) {
  auto entry = handles_.find(handle);
  if (entry == handles_.end()) {
    return nullptr;
  }
  // A handle that names another kind of object gives null, so a connection handle passed where a
  // request is expected is refused.
  return std::get_if<T>(&entry->second);
}

InternetHandle CurlInet::internet_open(const char* agent, std::uint32_t access_type,
                                       const char* proxy, const char* proxy_bypass,
                                       std::uint32_t /*flags*/) {
  auto session = std::make_shared<Session>();
  // has_agent keeps a null agent apart from an empty one when the transfer is built.
  session->has_agent = agent != nullptr;
  session->agent = agent ? agent : "";
  if (access_type == INTERNET_OPEN_TYPE_PROXY) {
    // The proxy type needs a nonempty proxy list. The direct and preconfig types both leave
    // through_proxy false, and any other type is refused.
    if (!proxy || !*proxy) {
      return NO_HANDLE;
    }
    session->through_proxy = true;
    session->proxy_list = proxy;
    session->bypass = bypass_for_curl(proxy_bypass ? proxy_bypass : "");
  } else if (access_type != INTERNET_OPEN_TYPE_DIRECT &&
             access_type != INTERNET_OPEN_TYPE_PRECONFIG) {
    return NO_HANDLE;
  }
  // Stored as a pointer to const, so every connection made from the session shares it unchanged.
  return add(std::shared_ptr<const Session>(std::move(session)));
}

InternetHandle CurlInet::internet_connect(InternetHandle internet, const char* server,
                                          InternetPort port, const char* /*user*/,
                                          const char* /*password*/, std::uint32_t service,
                                          std::uint32_t /*flags*/, std::uintptr_t /*context*/) {
  auto* session = find<std::shared_ptr<const Session>>(internet);
  // Only the HTTP service is served; the user and password are ignored.
  if (!session || !server || !*server || service != INTERNET_SERVICE_HTTP) {
    return NO_HANDLE;
  }
  auto connection = std::make_shared<Connection>();
  connection->session = *session;
  connection->server = server;
  connection->port = port;
  return add(std::shared_ptr<const Connection>(std::move(connection)));
}

InternetHandle CurlInet::http_open_request(InternetHandle connection, const char* verb,
                                           const char* object_name, const char* version,
                                           const char* referrer, const char* const* accept_types,
                                           std::uint32_t flags, std::uintptr_t /*context*/) {
  auto* parent = find<std::shared_ptr<const Connection>>(connection);
  if (!parent) {
    return NO_HANDLE;
  }
  Request request;
  request.connection = *parent;
  request.verb = verb && *verb ? verb : "GET";
  // Empty or null arguments fall back to GET, "/" and HTTP/1.1.
  request.object_name = object_name && *object_name ? object_name : "/";
  request.version = version && *version ? version : "HTTP/1.1";
  request.flags = flags;
  if (referrer && *referrer) {
    request.extra_lines += std::string("Referer: ") + referrer + "\r\n";
  }
  if (accept_types && *accept_types) {
    std::string types;
    for (const char* const* type = accept_types; *type; ++type) {
      if (!types.empty()) {
        types += ", ";
      }
      types += *type;
    }
    request.extra_lines += "Accept: " + types + "\r\n";
  }
  return add(std::move(request));
}

bool CurlInet::http_send_request(InternetHandle handle, const char* headers,
                                 std::uint32_t headers_length, const void* body,
                                 std::uint32_t body_length) {
  Request* request = find<Request>(handle);
  if (!request) {
    return false;
  }
  // A new send drops the previous transfer and answer, so reads and queries see nothing of the
  // last send.
  request->transfer.reset();
  request->answered = false;
  const Connection& connection = *request->connection;
  const Session& session = *connection.session;

  std::string block = request->extra_lines;
  if (headers) {
    // A length of 0xFFFFFFFF means the block ends at its terminating NUL.
    block.append(headers, headers_length == 0xFFFFFFFFu ? std::strlen(headers) : headers_length);
  }
  const std::vector<std::string> caller_lines = split_header_block(block);

  std::string url = request_url((request->flags & INTERNET_FLAG_SECURE) != 0, connection.server,
                                connection.port, request->object_name);

  TransferRequest transfer;
  transfer.verb = request->verb;
  transfer.http_1_0 = request->version == "HTTP/1.0";
  // A POST counts as having a body even when none is given; such a request follows no redirect and
  // keeps libcurl from adding its own Content-Type.
  transfer.has_body = request->verb == "POST" || (body && body_length > 0);
  if (body && body_length > 0) {
    transfer.body.assign(static_cast<const char*>(body), body_length);
  }
  transfer.has_user_agent = session.has_agent;
  transfer.user_agent = session.agent;
  transfer.no_proxy = session.bypass;
  transfer.ca_file = settings_.ca_file;
  transfer.timeouts = settings_.timeouts;

  // Each hop works out its proxy again for the hop's scheme, and takes the cookies stored for the
  // hop's host, path and security.
  for (int hop = 0;; ++hop) {
    UrlParts parts;
    if (!split_url(url, parts)) {
      return false;
    }
    transfer.url = url;
    transfer.proxy =
        session.through_proxy ? proxy_for_scheme(session.proxy_list, parts.scheme) : "";

    transfer.header_lines = hop_header_lines(
        caller_lines, cookie_store().header_for(parts.host, parts.path, parts.scheme == "https"),
        transfer.has_body);

    request->transfer = std::make_unique<CurlTransfer>(transfer);
    if (!request->transfer->wait_for_headers()) {
      return false;
    }
    std::string next = request->transfer->redirect_url();
    // Only a GET without a body follows redirects. With max_redirects 10, hops 0 to 9 may each
    // follow one, and the answer of hop 10 is returned as it is, even if it is itself a redirect.
    if (request->verb != "GET" || transfer.has_body || hop >= settings_.max_redirects ||
        !is_redirect_status(request->transfer->status()) || next.empty()) {
      break;
    }
    const RedirectStep step = redirect_step(parts.scheme, next);
    if (step == RedirectStep::Answer) {
      break;
    }
    if (step == RedirectStep::Refuse) {
      // The refused hop's transfer is dropped, so later reads on the handle give nothing.
      request->transfer.reset();
      return false;
    }
    url = next;
  }
  // Set only after the last hop, so http_query_info answers only for the final response.
  request->answered = true;
  return true;
}

bool CurlInet::internet_read_file(InternetHandle handle, void* buffer, std::uint32_t to_read,
                                  std::uint32_t* read) {
  // The count is zeroed before any check, so every failure also reports 0 bytes, which
  // fetch_page's read loop takes as the end of the body.
  if (read) {
    *read = 0;
  }
  Request* request = find<Request>(handle);
  if (!request || !read || (!buffer && to_read > 0) || !request->transfer) {
    return false;
  }
  *read = static_cast<std::uint32_t>(request->transfer->read(static_cast<char*>(buffer), to_read));
  return true;
}

bool CurlInet::http_query_info(InternetHandle handle, std::uint32_t info_level, void* buffer,
                               std::uint32_t* length, std::uint32_t* /*index*/) {
  Request* request = find<Request>(handle);
  if (!request || !length || !request->answered || info_level != HTTP_QUERY_RAW_HEADERS_CRLF) {
    return false;
  }
  const std::string& raw = request->transfer->raw_headers();
  // The size needed counts the terminating NUL: 100 header bytes need 101. Too small a buffer gets
  // only that size back with false, and its contents untouched; on success the length excludes the
  // NUL, so it becomes 100.
  std::uint32_t needed = static_cast<std::uint32_t>(raw.size() + 1);
  if (!buffer || *length < needed) {
    *length = needed;
    return false;
  }
  std::memcpy(buffer, raw.c_str(), needed);
  *length = needed - 1;
  return true;
}

bool CurlInet::internet_close_handle(InternetHandle handle) {
  // True only when the handle existed. The parents held by shared pointer stay alive for their
  // children.
  return handles_.erase(handle) == 1;
}

bool CurlInet::internet_set_cookie(const char* url, const char* name, const char* data) {
  if (!url || !data) {
    return false;
  }
  // A null name is passed to the store as an empty one.
  return cookie_store().set(url, name ? name : "", data);
}

}  // namespace sonivo
