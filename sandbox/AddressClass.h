#pragma once
// Where an address lies, in the browsers' private-network order: the machine itself, the
// private networks around it, the public internet. A movie may reach its own kind and
// anything more public, never something more private than the host it came from.

#include <optional>
#include <string>

namespace sonivo::sandbox {

enum class AddressClass {
  Public,
  // 10/8, 172.16/12, 192.168/16, 100.64/10 (CGNAT), 169.254/16 and fe80::/10 (link-local),
  // fc00::/7 (unique local), fec0::/10 (the old site-local)
  Private,
  // 127/8 and ::1 (loopback), 0/8 and :: (unspecified)
  Local,
};

// The class of a numeric IPv4 or IPv6 address as libcurl reports it ("127.0.0.1",
// "::ffff:10.0.0.1", "fe80::1%eth0"); IPv4-mapped IPv6 addresses count as the IPv4
// address they carry. Nothing for a text that is no address.
std::optional<AddressClass> address_class(const std::string& numeric_address);

// Whether a movie whose own host is of class `movie` may connect to `target`.
bool may_reach(AddressClass movie, AddressClass target);

const char* address_class_name(AddressClass kind);

}  // namespace sonivo::sandbox
