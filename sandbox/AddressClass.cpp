/*
 * Classifies numeric addresses by prefix: address_class tries IPv4, then IPv6, and each classifier
 * checks Local prefixes before Private ones, with all else Public; may_reach compares enum order.
 */
#include "sandbox/AddressClass.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>

namespace sonivo::sandbox {
namespace {

AddressClass class_of_ipv4(std::uint32_t a) {
  const auto in = [a](std::uint32_t network, int bits) {
    // A shift by 32 would be undefined, so 0 bits gets an empty mask; 12 bits gives 0xFFF00000,
    // which matches 172.16/12.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (a & mask) == network;
  };
  if (in(0x7F000000, 8) || in(0x00000000, 8)) {
    return AddressClass::Local;
  }
  if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16) ||
      in(0x64400000, 10)) {
    return AddressClass::Private;
  }
  return AddressClass::Public;
}

AddressClass class_of_ipv6(const std::array<std::uint8_t, 16>& a) {
  const auto zeros = [&a](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (a[i] != 0) {
        return false;
      }
    }
    return true;
  };
  if (zeros(10) && a[10] == 0xFF && a[11] == 0xFF) {  // ::ffff:a.b.c.d
    return class_of_ipv4(std::uint32_t{a[12]} << 24 | std::uint32_t{a[13]} << 16 |
                         std::uint32_t{a[14]} << 8 | a[15]);
  }
  if (zeros(15) && (a[15] == 0 || a[15] == 1)) {  // :: and ::1
    return AddressClass::Local;
  }
  // Masking with 0xFE takes both FC and FD; FE with the top bit of a[1] set covers fe80 through
  // feff.
  if ((a[0] & 0xFE) == 0xFC || (a[0] == 0xFE && (a[1] & 0x80) == 0x80)) {
    return AddressClass::Private;  // fc00::/7, fe80::/10 and fec0::/10
  }
  return AddressClass::Public;
}

}  // namespace

std::optional<AddressClass> address_class(const std::string& numeric_address) {
  // A zone ("%eth0") names the interface of a link-local address; the address is before it.
  const std::string address = numeric_address.substr(0, numeric_address.find('%'));
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return class_of_ipv4(ntohl(v4.s_addr));
  }
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, address.c_str(), v6.data()) == 1) {
    return class_of_ipv6(v6);
  }
  return std::nullopt;
}

bool may_reach(AddressClass movie, AddressClass target) {
  // A higher value is more private, so a Local movie reaches all three classes and a Public one
  // reaches only Public.
  return static_cast<int>(target) <= static_cast<int>(movie);
}

const char* address_class_name(AddressClass kind) {
  switch (kind) {
    case AddressClass::Public:
      return "public";
    case AddressClass::Private:
      return "private";
    case AddressClass::Local:
      return "local";
  }
  return "?";
}

}  // namespace sonivo::sandbox
