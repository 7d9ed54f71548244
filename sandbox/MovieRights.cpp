/*
 * Holds the per-request checks a movie session applies: which requests need the target's policy
 * grant before sending or before reading, whether a connection's address class is allowed, which
 * methods pass, and whether a header line the movie set may go out. Each function checks only its
 * arguments and shares no state; movie_header_refusal alone uses the table of reserved header
 * names. refusal_name gives each Refusal a short text label.
 */
#include "sandbox/MovieRights.h"

#include <array>
#include <string_view>

#include "text/AsciiCase.h"

namespace sonivo::sandbox {
namespace {

// Lower-case header names the movie may never set, compared after the line's name is lower-cased;
// a match refuses that line only.
constexpr std::array<std::string_view, 44> KEPT_HEADERS = {"accept-charset",
                                                           "accept-encoding",
                                                           "accept-ranges",
                                                           "age",
                                                           "allow",
                                                           "authorization",
                                                           "connection",
                                                           "content-length",
                                                           "content-location",
                                                           "content-range",
                                                           "cookie",
                                                           "cookie2",
                                                           "date",
                                                           "dnt",
                                                           "etag",
                                                           "expect",
                                                           "host",
                                                           "if-match",
                                                           "if-modified-since",
                                                           "if-none-match",
                                                           "if-range",
                                                           "if-unmodified-since",
                                                           "keep-alive",
                                                           "last-modified",
                                                           "location",
                                                           "max-forwards",
                                                           "origin",
                                                           "proxy-authenticate",
                                                           "proxy-authorization",
                                                           "proxy-connection",
                                                           "range",
                                                           "referer",
                                                           "retry-after",
                                                           "server",
                                                           "te",
                                                           "trailer",
                                                           "transfer-encoding",
                                                           "upgrade",
                                                           "user-agent",
                                                           "vary",
                                                           "via",
                                                           "warning",
                                                           "www-authenticate",
                                                           "x-flash-version"};

// HTTP token characters: ASCII letters, digits and the listed punctuation; spaces, colons and
// non-ASCII bytes fail.
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

// None maps to an empty name; "?" is returned only for a value outside the listed enumerators.
const char* refusal_name(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "";
    case Refusal::NotWebAddress:
      return "not-web-address";
    case Refusal::NoMovie:
      return "no-movie";
    case Refusal::PrivateNetwork:
      return "private-network";
    case Refusal::NoGrantToSend:
      return "no-grant-to-send";
    case Refusal::NoGrantToRead:
      return "no-grant-to-read";
    case Refusal::TooManyRedirects:
      return "too-many-redirects";
    case Refusal::MethodNotAllowed:
      return "method-not-allowed";
    case Refusal::HeaderNotSendable:
      return "header-not-sendable";
  }
  return "?";
}

// Same-origin requests never need a grant; to another origin only a POST or kept header lines
// count, so a plain GET or HEAD needs none.
bool needs_grant_to_send(const Movie& movie, const Origin& target, bool sends_something) {
  return sends_something && target != movie.origin;
}

// Only answers sniffed as MediaKind::None from another origin need the grant; a sound, image or
// movie from anywhere is read freely.
bool needs_grant_to_read(const Movie& movie, const Origin& target, MediaKind media) {
  return target != movie.origin && media == MediaKind::None;
}

// Judged against the movie's own class, set from the address its file came from, through
// may_reach.
bool may_connect(const Movie& movie, AddressClass target) {
  return may_reach(movie.network, target);
}

// The comparison is case-sensitive: "get" or "Post" is refused.
Refusal movie_method_refusal(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "POST" ? Refusal::None
                                                                 : Refusal::MethodNotAllowed;
}

Refusal movie_header_refusal(const std::string& line) {
  const std::size_t colon = line.find(':');
  // A colon at 0 means an empty name, and no colon means no name. The explicit length 3 keeps NUL
  // in the searched set, so a CR, LF or NUL anywhere in the line refuses it.
  if (colon == 0 || colon == std::string::npos ||
      line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return Refusal::HeaderNotSendable;
  }
  const std::string_view name(line.data(), colon);
  // Whitespace before the colon fails here: "Host : x" is refused for its space.
  for (char c : name) {
    if (!is_token_char(c)) {
      return Refusal::HeaderNotSendable;
    }
  }
  const std::string lower = ascii_lower(name);
  // Whole families are refused by prefix before the table is searched, as with "Sec-Fetch-Mode" or
  // "Proxy-Foo".
  if (lower.rfind("proxy-", 0) == 0 || lower.rfind("sec-", 0) == 0) {
    return Refusal::HeaderNotSendable;
  }
  // Example: "Cookie: a=b" lowers to cookie, found in the table, and is refused; "X-Custom: 1"
  // passes every check and returns None.
  for (std::string_view kept : KEPT_HEADERS) {
    if (lower == kept) {
      return Refusal::HeaderNotSendable;
    }
  }
  return Refusal::None;
}

}  // namespace sonivo::sandbox
