// The policy file reader on any bytes, and what it grants: a document it does not take as
// well formed grants nothing to anyone, and a grant never goes to a movie the document did
// not name (by host, by a wildcard, or "*").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sandbox/CrossDomainPolicy.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const sonivo::sandbox::CrossDomainPolicy policy =
      sonivo::sandbox::parse_cross_domain_policy(document);
  const auto http = *sonivo::sandbox::origin_of("http://data.example/");
  const auto https = *sonivo::sandbox::origin_of("https://data.example/");
  const auto movie = *sonivo::sandbox::origin_of("http://player.music.example/m.swf");
  const bool granted = sonivo::sandbox::policy_grants(policy, http, movie);
  if (!policy.well_formed || policy.permits_none) {
    FUZZ_CHECK(!granted);
    FUZZ_CHECK(!sonivo::sandbox::policy_grants(policy, https, movie));
  }
  if (granted) {
    const std::string host = "player.music.example";
    bool named = false;
    for (const auto& grant : policy.grants) {
      const std::string& domain = grant.domain;
      const bool wildcard = domain.rfind("*.", 0) == 0;
      const std::string suffix = wildcard ? domain.substr(2) : domain;
      named = named || domain == "*" || host == suffix ||
              (wildcard && host.size() > suffix.size() &&
               host.compare(host.size() - suffix.size() - 1, std::string::npos, "." + suffix) == 0);
    }
    FUZZ_CHECK(named);
  }
  // An https host lets an http movie in only through a grant that says secure="false".
  if (sonivo::sandbox::policy_grants(policy, https, movie)) {
    bool insecure = false;
    for (const auto& grant : policy.grants) {
      insecure = insecure || !grant.secure;
    }
    FUZZ_CHECK(insecure);
  }
  return 0;
}
