#pragma once
// The origin of an address as Flash Player and the browsers compare them: scheme, host and
// port, the port spelled out when the address leaves it to the scheme. Only http and https
// addresses have one here; everything else a movie might name has no origin and is never
// fetched.

#include <optional>
#include <string>

namespace sonivo::sandbox {

struct Origin {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 address in brackets
  long port = 0;

  bool operator==(const Origin&) const = default;
  // "scheme://host:port", the port always written.
  std::string text() const;
};

// The origin of an absolute http or https address, read by libcurl's own parser so that
// the origin judged is the host libcurl then connects to.
std::optional<Origin> origin_of(const std::string& url);

}  // namespace sonivo::sandbox
