/*
 * Reads a cross-domain policy document with expat and decides whether it lets a movie in.
 * parse_cross_domain_policy feeds the whole text to one parser whose callbacks share a Reading
 * through expat's user data: element_started collects grants and the site-control setting,
 * element_ended tracks depth, and any refusal stops the parse. policy_grants matches the parsed
 * grants against the movie's host through domain_matches. header_forbids_policies reads the
 * response header that can override the file.
 */
#include "sandbox/CrossDomainPolicy.h"

#include <expat.h>

#include <cstring>
#include <memory>

#include "text/AsciiCase.h"
#include "text/AsciiTrim.h"

namespace sonivo::sandbox {
namespace {

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

// State the callbacks share during one parse; the parser is kept here so that a callback can stop
// it.
struct Reading {
  XML_Parser parser = nullptr;
  CrossDomainPolicy policy;
  int depth = 0;
  bool root_seen = false;
  bool refused = false;
};

// Expat passes attributes as name, value pairs ending in a null name; this returns the first value
// named `name`, or null.
const char* attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (std::strcmp(attributes[i], name) == 0) {
      return attributes[i + 1];
    }
  }
  return nullptr;
}

// XML_FALSE makes the stop final, so XML_Parse returns an error status and the document is
// dropped.
void refuse(Reading& reading) {
  reading.refused = true;
  XML_StopParser(reading.parser, XML_FALSE);
}

void XMLCALL element_started(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& reading = *static_cast<Reading*>(user);
  ++reading.depth;
  if (reading.depth == 1) {
    reading.root_seen = true;
    if (std::strcmp(name, "cross-domain-policy") != 0) {
      refuse(reading);
    }
    return;
  }
  // Only the root's direct children grant anything; deeper elements are skipped, though their
  // depth is still counted.
  if (reading.depth != 2) {
    return;
  }
  if (std::strcmp(name, "allow-access-from") == 0) {
    const char* domain = attribute(attributes, "domain");
    const char* secure = attribute(attributes, "secure");
    if (domain != nullptr) {
      // Domains are lower-cased for exact comparison later; secure stays true unless the attribute
      // reads false in any case, so secure="FALSE" gives false and secure="no" gives true.
      reading.policy.grants.push_back(
          {ascii_lower(domain), secure == nullptr || !equals_ignoring_ascii_case(secure, "false")});
    }
  } else if (std::strcmp(name, "site-control") == 0) {
    const char* permitted = attribute(attributes, "permitted-cross-domain-policies");
    if (permitted != nullptr && equals_ignoring_ascii_case(permitted, "none")) {
      reading.policy.permits_none = true;
    }
  }
}

void XMLCALL element_ended(void* user, const XML_Char*) {
  --static_cast<Reading*>(user)->depth;
}

// Any entity declaration fails the whole document.
void XMLCALL entity_declared(void* user, const XML_Char*, int, const XML_Char*, int,
                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  refuse(*static_cast<Reading*>(user));
}

// "*", "*.example.com" (the domain and every host below it) or the host itself.
bool domain_matches(const std::string& domain, const std::string& host) {
  if (domain == "*") {
    return true;
  }
  if (domain.rfind("*.", 0) == 0) {
    const std::string parent = domain.substr(2);
    if (parent.empty() || parent.find('*') != std::string::npos) {
      return false;
    }
    // Example: parent example.com and host a.example.com give 13 > 12, a matching suffix and a '.'
    // at index 1; badexample.com fails on the 'd' before the suffix.
    return host == parent ||
           (host.size() > parent.size() + 1 &&
            host.compare(host.size() - parent.size(), parent.size(), parent) == 0 &&
            host[host.size() - parent.size() - 1] == '.');
  }
  return domain == host;
}

}  // namespace

CrossDomainPolicy parse_cross_domain_policy(std::string_view document) {
  if (document.size() > MAX_POLICY_BYTES) {
    return {};
  }
  Parser parser(XML_ParserCreate(nullptr));
  if (!parser) {
    return {};
  }
  Reading reading;
  reading.parser = parser.get();
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), element_started, element_ended);
  XML_SetEntityDeclHandler(parser.get(), entity_declared);
  const XML_Status status =
      XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE);
  // A parse error, a refusal or a missing root yields the default policy, whose well_formed is
  // false, so nothing is granted.
  if (status != XML_STATUS_OK || reading.refused || !reading.root_seen) {
    return {};
  }
  reading.policy.well_formed = true;
  return reading.policy;
}

bool policy_grants(const CrossDomainPolicy& policy, const Origin& policy_origin,
                   const Origin& movie) {
  if (!policy.well_formed || policy.permits_none) {
    return false;
  }
  // An http movie on an https policy host is let in only by grants marked secure="false".
  const bool http_movie_on_https_host = policy_origin.scheme == "https" && movie.scheme != "https";
  for (const PolicyGrant& grant : policy.grants) {
    if (http_movie_on_https_host && grant.secure) {
      continue;
    }
    // Bracketed IPv6 hosts are named without their brackets in a policy.
    std::string host = movie.host;
    // Example: "[::1]" becomes "::1"; a bare "[]" is left as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
    if (domain_matches(grant.domain, host)) {
      return true;
    }
  }
  return false;
}

bool header_forbids_policies(std::string_view value) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view item = trim_ascii(value.substr(0, comma));
    if (equals_ignoring_ascii_case(item, "none") ||
        equals_ignoring_ascii_case(item, "none-this-response")) {
      return true;
    }
    // Items are split on commas and trimmed, so "master-only, None" returns true on its second
    // item; an empty value returns false.
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
  }
  return false;
}

}  // namespace sonivo::sandbox
