#pragma once
// A host's cross-domain policy file (scheme://host:port/crossdomain.xml), read as Flash
// Player read it: the host consents there to movies from other domains reading its data
// and sending to it.
//
//   <cross-domain-policy>
//     <site-control permitted-cross-domain-policies="master-only"/>
//     <allow-access-from domain="*.example.com" secure="false"/>
//   </cross-domain-policy>
//
// Only a well-formed document whose root is cross-domain-policy grants anything; a
// document declaring entities is not taken (no expansion tricks); elements other than the
// two above, and elements below the root's children, grant nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/Origin.h"

namespace sonivo::sandbox {

// Policies are small; a longer answer is not read as one.
constexpr std::size_t MAX_POLICY_BYTES = 64 * 1024;

struct PolicyGrant {
  std::string domain;  // an exact host, "*.example.com" or "*"
  bool secure = true;  // secure="false" lets an http movie in on an https host
};

struct CrossDomainPolicy {
  bool well_formed = false;
  bool permits_none = false;  // site-control permitted-cross-domain-policies="none"
  std::vector<PolicyGrant> grants;
};

CrossDomainPolicy parse_cross_domain_policy(std::string_view document);

// Whether `policy`, read from `policy_origin`, lets a movie from `movie` in.
bool policy_grants(const CrossDomainPolicy& policy, const Origin& policy_origin,
                   const Origin& movie);

// An X-Permitted-Cross-Domain-Policies header value that takes every policy of the host
// away ("none", "none-this-response"; a list of values counts if any one does).
bool header_forbids_policies(std::string_view value);

}  // namespace sonivo::sandbox
