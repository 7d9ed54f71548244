// The rules of the movie sandbox as tables: origins, media sniffing, address classes,
// policy files and the decision of movie class against target class.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sandbox/AddressClass.h"
#include "sandbox/CrossDomainPolicy.h"
#include "sandbox/MediaSniffing.h"
#include "sandbox/MovieRights.h"
#include "sandbox/Origin.h"

namespace sonivo::sandbox {
namespace {

// Builds a string from a list of ints, one char per value, so that byte values above 0x7F such as
// 0xFF can be written as plain numbers in a table. Zero bytes are kept as well. A string literal
// turned into std::string would stop at its first zero, which is why the ID3 cases need this
// helper.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) {
    // The cast keeps each value's low eight bits, so 0xFF lands as the char with that bit pattern
    // even where char is signed.
    out += static_cast<char>(value);
  }
  return out;
}

TEST(Origins, SchemeHostAndPortAsLibcurlReadsThem) {
  struct Case {
    const char* url;
    const char* origin;  // nullptr: none
  };
  const Case cases[] = {
      {.url = "http://Example.COM/a?b#c", .origin = "http://example.com:80"},
      {.url = "HTTPS://example.com", .origin = "https://example.com:443"},
      {.url = "http://example.com:8080/", .origin = "http://example.com:8080"},
      {.url = "http://user:pw@example.com:81/x", .origin = "http://example.com:81"},
      {.url = "http://127.0.0.1:5/", .origin = "http://127.0.0.1:5"},
      {.url = "http://[::1]:5/", .origin = "http://[::1]:5"},
      {.url = "file:///etc/passwd", .origin = nullptr},
      {.url = "ftp://example.com/", .origin = nullptr},
      {.url = "sonivo-flash://player/fetch", .origin = nullptr},
      {.url = "/relative", .origin = nullptr},
      {.url = "", .origin = nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<Origin> origin = origin_of(c.url);
    if (c.origin == nullptr) {
      EXPECT_FALSE(origin);
    } else {
      // ASSERT ends the test at the first missing origin, so origin-> below never dereferences an
      // empty optional.
      ASSERT_TRUE(origin);
      EXPECT_EQ(origin->text(), c.origin);
    }
  }
  // Origins compare equal on normalised scheme, host and port. The first pair matches because "A"
  // is lower-cased and :80 is http's default. The three inequalities show that scheme, port and a
  // subdomain each make a different origin, so a parent domain never stands in for its subdomains.
  EXPECT_EQ(origin_of("http://a.example/x"), origin_of("http://A.example:80/y"));
  EXPECT_NE(origin_of("http://a.example/"), origin_of("https://a.example/"));
  EXPECT_NE(origin_of("http://a.example/"), origin_of("http://a.example:81/"));
  EXPECT_NE(origin_of("http://a.example/"), origin_of("http://b.a.example/"));
}

// sniff_media takes only the body, so a response's declared content type cannot affect the result.
// That is the point of the "secret=1&token=abc" row: text sent as audio still sniffs as None. Near
// misses are refused, not rounded to the closest kind. The JPEG start marker alone, "GIF" without
// its version, an ID3 tag of an unknown major version, and a size byte 0x8F where the accepted row
// has 0x0F all give None. Empty and one-byte bodies give None too.
TEST(MediaSniffing, TheFirstBytesDecideNeverTheClaimedType) {
  struct Case {
    const char* name;
    std::string body;
    MediaKind kind;
  };
  const Case cases[] = {
      {.name = "ID3v2.3 tag",
       .body = "ID3" + bytes({3, 0, 0, 0, 0, 0x0F, 0x76}) + "TIT2",
       .kind = MediaKind::Sound},
      {.name = "MPEG-1 layer III frame",
       .body = bytes({0xFF, 0xFB, 0x90, 0x64}),
       .kind = MediaKind::Sound},
      {.name = "MPEG-2 layer III frame",
       .body = bytes({0xFF, 0xF3, 0x40, 0xC4}),
       .kind = MediaKind::Sound},
      {.name = "reserved MPEG version",
       .body = bytes({0xFF, 0xEB, 0x90, 0x64}),
       .kind = MediaKind::None},
      {.name = "reserved layer", .body = bytes({0xFF, 0xF9, 0x90, 0x64}), .kind = MediaKind::None},
      {.name = "bad bit rate", .body = bytes({0xFF, 0xFB, 0xF0, 0x64}), .kind = MediaKind::None},
      {.name = "bad sample rate", .body = bytes({0xFF, 0xFB, 0x9C, 0x64}), .kind = MediaKind::None},
      {.name = "ID3 of an unknown major version",
       .body = "ID3" + bytes({5, 0, 0, 0, 0, 0x0F, 0x76}) + "TIT2",
       .kind = MediaKind::None},
      {.name = "ID3 size byte of eight bits",
       .body = "ID3" + bytes({3, 0, 0, 0, 0, 0x8F, 0x76}) + "TIT2",
       .kind = MediaKind::None},
      {.name = "ten sync bits", .body = bytes({0xFF, 0xDB, 0x90, 0x64}), .kind = MediaKind::None},
      {.name = "text that says ID3", .body = "ID3 tags explained", .kind = MediaKind::None},
      {.name = "text claiming audio/mpeg", .body = "secret=1&token=abc", .kind = MediaKind::None},
      {.name = "JPEG", .body = bytes({0xFF, 0xD8, 0xFF, 0xE0}), .kind = MediaKind::Image},
      {.name = "JPEG's first two bytes only",
       .body = bytes({0xFF, 0xD8, 0x00, 0x00}),
       .kind = MediaKind::None},
      {.name = "PNG", .body = "\x89PNG\r\n\x1A\n....", .kind = MediaKind::Image},
      {.name = "GIF87a", .body = "GIF87a..", .kind = MediaKind::Image},
      {.name = "GIF89a", .body = "GIF89a..", .kind = MediaKind::Image},
      {.name = "GIF without version", .body = "GIF", .kind = MediaKind::None},
      {.name = "SWF", .body = "FWS\x08", .kind = MediaKind::Movie},
      {.name = "compressed SWF", .body = "CWS\x0A", .kind = MediaKind::Movie},
      {.name = "LZMA SWF", .body = "ZWS\x0D", .kind = MediaKind::Movie},
      {.name = "XML", .body = "<?xml version=\"1.0\"?><a/>", .kind = MediaKind::None},
      {.name = "JSON", .body = "{\"a\":1}", .kind = MediaKind::None},
      {.name = "empty", .body = "", .kind = MediaKind::None},
      {.name = "one byte", .body = bytes({0xFF}), .kind = MediaKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The streamed kind name appears only when the check fails, so the message shows what was
    // actually sniffed and not just the enum value.
    EXPECT_EQ(sniff_media(c.body), c.kind) << media_kind_name(sniff_media(c.body));
  }
}

TEST(AddressClasses, IPv4IPv6AndMappedForms) {
  struct Case {
    const char* address;
    std::optional<AddressClass> kind;
  };
  const auto local = AddressClass::Local;
  const auto priv = AddressClass::Private;
  const auto pub = AddressClass::Public;
  const Case cases[] = {
      {"127.0.0.1", local},
      {"127.255.255.254", local},
      {"0.0.0.0", local},
      {"0.1.2.3", local},
      {"::1", local},
      {"::", local},
      {"::ffff:127.0.0.1", local},
      {"::ffff:0.0.0.0", local},
      {"10.0.0.1", priv},
      {"10.255.255.255", priv},
      {"172.16.0.1", priv},
      {"172.31.255.255", priv},
      {"172.15.255.255", pub},
      {"172.32.0.0", pub},
      {"192.168.1.1", priv},
      {"192.169.0.1", pub},
      {"169.254.169.254", priv},
      {"100.64.0.1", priv},
      {"100.127.255.255", priv},
      {"100.128.0.0", pub},
      {"100.63.255.255", pub},
      {"fe80::1", priv},
      {"fe80::1%eth0", priv},
      {"febf::1", priv},
      {"fec0::1", priv},
      {"fc00::1", priv},
      {"fd12:3456::1", priv},
      {"::ffff:10.1.2.3", priv},
      {"::ffff:192.168.0.1", priv},
      {"::ffff:169.254.0.1", priv},
      {"::ffff:100.64.0.1", priv},
      {"::ffff:203.0.113.5", pub},
      {"203.0.113.5", pub},
      {"8.8.8.8", pub},
      {"2001:db8::1", pub},
      {"ff02::1", pub},
      {"example.com", std::nullopt},
      {"", std::nullopt},
      {"127.1", std::nullopt},
      {"::ffff:127.0.0.1:80", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(address_class(c.address), c.kind);
  }
}

// may_connect orders the classes Public, Private, Local and lets a movie reach its own class or
// any class before it. A Public movie reaches only Public targets, a Private movie reaches Public
// and Private, and a Local movie reaches all three. The movie's origin is the same in every row,
// so only the two classes decide.
TEST(MovieRights, MovieClassAgainstTargetClass) {
  struct Case {
    AddressClass movie;
    AddressClass target;
    bool may;
  };
  const auto local = AddressClass::Local;
  const auto priv = AddressClass::Private;
  const auto pub = AddressClass::Public;
  const Case cases[] = {
      {.movie = pub, .target = pub, .may = true},
      {.movie = pub, .target = priv, .may = false},
      {.movie = pub, .target = local, .may = false},
      {.movie = priv, .target = pub, .may = true},
      {.movie = priv, .target = priv, .may = true},
      {.movie = priv, .target = local, .may = false},
      {.movie = local, .target = pub, .may = true},
      {.movie = local, .target = priv, .may = true},
      {.movie = local, .target = local, .may = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(address_class_name(c.movie)) + " -> " + address_class_name(c.target));
    // The literal is an http URL, which the origin table shows always yields an origin, so the
    // dereference is sound.
    EXPECT_EQ(may_connect(Movie{*origin_of("http://m.example/"), c.movie}, c.target), c.may);
  }
}

// The ports and schemes checked here show that a different port or scheme counts as another
// origin, just as a different host does. needs_grant_to_send asks for a grant only when the target
// is another origin and its third argument is true. needs_grant_to_read asks for one only when the
// target is another origin and the body sniffed as None. A body sniffed as sound, image or movie
// from any origin may be read without a grant.
TEST(MovieRights, SendingAndReadingAcrossOrigins) {
  const Movie movie{*origin_of("http://a.example/player.swf"), AddressClass::Public};
  const Origin own = *origin_of("http://a.example/vars.txt");
  const Origin other = *origin_of("http://b.example/vars.txt");
  const Origin other_port = *origin_of("http://a.example:8080/");
  const Origin other_scheme = *origin_of("https://a.example/");

  EXPECT_FALSE(needs_grant_to_send(movie, own, true));
  EXPECT_FALSE(needs_grant_to_send(movie, other, false));
  for (const Origin& target : {other, other_port, other_scheme}) {
    SCOPED_TRACE(target.text());
    EXPECT_TRUE(needs_grant_to_send(movie, target, true));
    EXPECT_TRUE(needs_grant_to_read(movie, target, MediaKind::None));
    for (MediaKind media : {MediaKind::Sound, MediaKind::Image, MediaKind::Movie}) {
      EXPECT_FALSE(needs_grant_to_read(movie, target, media));
    }
  }
  EXPECT_FALSE(needs_grant_to_read(movie, own, MediaKind::None));
}

// movie_method_refusal accepts exactly "GET", "HEAD" and "POST". The match is case-sensitive and
// whole, so "get", "POST " with a trailing space, and the empty string are refused just like PUT
// or CONNECT.
TEST(MovieRights, MethodsAMovieMayUse) {
  struct Case {
    const char* method;
    Refusal refusal;
  };
  const Case cases[] = {
      {"GET", Refusal::None},
      {"HEAD", Refusal::None},
      {"POST", Refusal::None},
      {"PUT", Refusal::MethodNotAllowed},
      {"DELETE", Refusal::MethodNotAllowed},
      {"OPTIONS", Refusal::MethodNotAllowed},
      {"CONNECT", Refusal::MethodNotAllowed},
      {"get", Refusal::MethodNotAllowed},
      {"POST ", Refusal::MethodNotAllowed},
      {"", Refusal::MethodNotAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Refusals are compared by name, so a failure prints readable names and not bare enum numbers.
    EXPECT_EQ(refusal_name(movie_method_refusal(c.method)), std::string(refusal_name(c.refusal)));
  }
}

// movie_header_refusal judges a whole "Name: value" line. Name matching ignores case, since "host"
// is refused like "Host". Whole families are refused by prefix, as the Proxy- and Sec- rows show.
// A CR or LF anywhere in the line is refused, so one line cannot carry a second header such as
// Host. Lines with a space in the name, an empty name or no colon are refused as malformed.
TEST(MovieRights, HeadersAMovieMaySend) {
  // Naming the two outcomes lets each row read as sent or left out.
  constexpr Refusal SENT = Refusal::None;
  constexpr Refusal LEFT_OUT = Refusal::HeaderNotSendable;
  struct Case {
    const char* line;
    Refusal refusal;
  };
  const Case cases[] = {
      {"X-Custom: 1", SENT},
      {"SOAPAction: urn:x", SENT},
      {"Accept: text/xml", SENT},
      {"Host: evil.example", LEFT_OUT},
      {"host: evil.example", LEFT_OUT},
      {"Content-Length: 5", LEFT_OUT},
      {"Cookie: a=1", LEFT_OUT},
      {"Referer: http://x/", LEFT_OUT},
      {"Origin: http://x", LEFT_OUT},
      {"Transfer-Encoding: chunked", LEFT_OUT},
      {"Proxy-Foo: 1", LEFT_OUT},
      {"Sec-Fetch-Site: none", LEFT_OUT},
      {"X-A: 1\r\nHost: b", LEFT_OUT},
      {"X-A: 1\nX-B: 2", LEFT_OUT},
      {"Bad Name: 1", LEFT_OUT},
      {": no name", LEFT_OUT},
      {"no colon", LEFT_OUT},
      {"X-Flash-Version: 9", LEFT_OUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(refusal_name(movie_header_refusal(c.line)), std::string(refusal_name(c.refusal)));
  }
}

TEST(CrossDomainPolicies, WhoIsGranted) {
  // This policy is shared by several rows. Its site-control is master-only, which does not take
  // the grants away. Its first grant has no secure attribute, and its second sets secure="false".
  const std::string wildcard_subdomains =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE cross-domain-policy SYSTEM "
      "\"http://www.adobe.com/xml/dtds/cross-domain-policy.dtd\">\n"
      "<cross-domain-policy>\n"
      "  <site-control permitted-cross-domain-policies=\"master-only\"/>\n"
      "  <allow-access-from domain=\"*.music.example\"/>\n"
      "  <allow-access-from domain=\"player.example\" secure=\"false\"/>\n"
      "</cross-domain-policy>\n";
  // Each row parses a policy, then asks whether the policy served from policy_origin grants the
  // movie's origin.
  struct Case {
    const char* name;
    std::string policy;
    const char* policy_origin;
    const char* movie;
    bool granted;
  };
  // The rows below show these rules. A domain of "*" grants anyone. A plain domain is compared
  // with the movie's host ignoring case. "*.music.example" covers music.example and its subdomains
  // but not evilmusic.example or music.example.evil.test. A "*" in the middle grants nothing. A
  // policy served over https grants http movies only through secure="false". Ports play no part:
  // "::1" grants a movie at [::1]:8000. site-control "none" cancels even "*". No grant is given
  // for a wrong or second root, an unclosed root, a grant nested one level deeper, declared
  // entities, HTML, an empty document, or a file over MAX_POLICY_BYTES, which the "huge" row
  // passes by padding with MAX_POLICY_BYTES spaces.
  const Case cases[] = {
      {.name = "any domain",
       .policy = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://anyone.example/m.swf",
       .granted = true},
      {.name = "exact host",
       .policy =
           "<cross-domain-policy><allow-access-from domain=\"a.example\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = true},
      {.name = "exact host, case",
       .policy =
           "<cross-domain-policy><allow-access-from domain=\"A.Example\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = true},
      {.name = "another host",
       .policy =
           "<cross-domain-policy><allow-access-from domain=\"a.example\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://b.example/m.swf",
       .granted = false},
      {.name = "subdomain wildcard, sub",
       .policy = wildcard_subdomains,
       .policy_origin = "http://data.example/",
       .movie = "http://www.music.example/m.swf",
       .granted = true},
      {.name = "subdomain wildcard, the domain",
       .policy = wildcard_subdomains,
       .policy_origin = "http://data.example/",
       .movie = "http://music.example/m.swf",
       .granted = true},
      {.name = "subdomain wildcard, look-alike",
       .policy = wildcard_subdomains,
       .policy_origin = "http://data.example/",
       .movie = "http://evilmusic.example/m.swf",
       .granted = false},
      {.name = "subdomain wildcard, suffix trick",
       .policy = wildcard_subdomains,
       .policy_origin = "http://data.example/",
       .movie = "http://music.example.evil.test/m.swf",
       .granted = false},
      {.name = "https host, http movie, secure by default",
       .policy = wildcard_subdomains,
       .policy_origin = "https://data.example/",
       .movie = "http://www.music.example/m.swf",
       .granted = false},
      {.name = "https host, https movie",
       .policy = wildcard_subdomains,
       .policy_origin = "https://data.example/",
       .movie = "https://www.music.example/m.swf",
       .granted = true},
      {.name = "https host, http movie, secure=false",
       .policy = wildcard_subdomains,
       .policy_origin = "https://data.example/",
       .movie = "http://player.example/m.swf",
       .granted = true},
      {.name = "IP address movie",
       .policy =
           "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://127.0.0.1:8000/m.swf",
       .granted = true},
      {.name = "IPv6 movie",
       .policy = "<cross-domain-policy><allow-access-from domain=\"::1\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://[::1]:8000/m.swf",
       .granted = true},
      {.name = "site-control none",
       .policy = "<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
                 "<allow-access-from domain=\"*\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "a wildcard in the middle",
       .policy =
           "<cross-domain-policy><allow-access-from domain=\"a.*.example\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.b.example/m.swf",
       .granted = false},
      {.name = "grant nested too deep",
       .policy =
           "<cross-domain-policy><x><allow-access-from domain=\"*\"/></x></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "another root",
       .policy = "<policy><allow-access-from domain=\"*\"/></policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "not closed",
       .policy = "<cross-domain-policy><allow-access-from domain=\"*\"/>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "two roots",
       .policy = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy><x/>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "entities declared",
       .policy = "<!DOCTYPE cross-domain-policy [<!ENTITY a \"*\">]>"
                 "<cross-domain-policy><allow-access-from domain=\"&a;\"/></cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "HTML page",
       .policy = "<html><body>allow-access-from domain=\"*\"</body></html>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "empty",
       .policy = "",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
      {.name = "huge",
       .policy = "<cross-domain-policy><allow-access-from domain=\"*\"/>" +
                 std::string(MAX_POLICY_BYTES, ' ') + "</cross-domain-policy>",
       .policy_origin = "http://data.example/",
       .movie = "http://a.example/m.swf",
       .granted = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CrossDomainPolicy policy = parse_cross_domain_policy(c.policy);
    // Every URL in the table is http or https, so both origin_of results hold a value.
    EXPECT_EQ(policy_grants(policy, *origin_of(c.policy_origin), *origin_of(c.movie)), c.granted);
  }
  // Reading the shared policy directly shows the parsed shape. It is well formed, and permits_none
  // stays false under master-only. The two grants come in document order with the domain kept as
  // written. secure is true when the attribute is absent and false for secure="false".
  const CrossDomainPolicy read = parse_cross_domain_policy(wildcard_subdomains);
  EXPECT_TRUE(read.well_formed);
  EXPECT_FALSE(read.permits_none);
  ASSERT_EQ(read.grants.size(), 2u);
  EXPECT_EQ(read.grants[0].domain, "*.music.example");
  EXPECT_TRUE(read.grants[0].secure);
  EXPECT_FALSE(read.grants[1].secure);
}

// header_forbids_policies reads a comma-separated value. Each item is trimmed and compared
// ignoring case, and an item of "none" or "none-this-response" forbids policies. The item must
// match whole, so "nonesuch" does not count, and an empty value forbids nothing.
TEST(CrossDomainPolicies, TheHeaderThatTakesPoliciesAway) {
  EXPECT_TRUE(header_forbids_policies("none"));
  EXPECT_TRUE(header_forbids_policies("None"));
  EXPECT_TRUE(header_forbids_policies(" none-this-response "));
  EXPECT_TRUE(header_forbids_policies("master-only, none"));
  EXPECT_FALSE(header_forbids_policies("master-only"));
  EXPECT_FALSE(header_forbids_policies("all"));
  EXPECT_FALSE(header_forbids_policies("by-content-type"));
  EXPECT_FALSE(header_forbids_policies(""));
  EXPECT_FALSE(header_forbids_policies("nonesuch"));
}

}  // namespace
}  // namespace sonivo::sandbox
