// An "https://" address travels over TLS: a loopback TLS server whose self-signed
// certificate only this test trusts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "http/FetchPage.h"
#include "platform/inet/CurlInet.h"
#include "tests/support/PlainServer.h"
#include "tests/support/RecordingWindowServices.h"
#include "tests/support/TempFolder.h"

namespace sonivo {
namespace {

using testing::PlainServer;
using testing::redirect_to;
using testing::ServerSetup;

class FetchPageOverTls : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string key = folder.str() + "/key.pem";
    // The IP subjectAltName lets the certificate match the address 127.0.0.1. -nodes leaves the
    // key unencrypted, so the server can load it without a pass phrase.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + certificate + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl made no certificate";
    server = std::make_unique<PlainServer>(ServerSetup{.certificate = certificate, .key = key});
    ASSERT_TRUE(server->listening());
    server->answer("/secure", {"over tls"});
    server->answer("/hop", redirect_to("/secure"));
  }

  testing::RecordingWindowServices windows;
  testing::TempFolder folder;
  // Declared after folder, so folder is built first and its path is ready when this member is
  // initialised.
  const std::string certificate = folder.str() + "/cert.pem";
  std::unique_ptr<PlainServer> server;
};

TEST_F(FetchPageOverTls, HttpsAddressReachesATlsServer) {
  // Giving the certificate path in the settings makes the client trust this one certificate.
  CurlInet layer(InetSettings{{5000, 5000}, certificate, 10});
  const testing::ScopedSeam installed(install_inet, &layer);
  Text response_headers;
  Bytes body = fetch_page(Text(server->url("/secure")), 0, Text(), Text(), Text(), Text(), 0,
                          &response_headers);
  EXPECT_EQ(body.data(), "over tls");
  EXPECT_EQ(server->last().header("Referer"), server->url("/secure"));
  EXPECT_TRUE(response_headers.str().starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(FetchPageOverTls, CertificateNobodyTrustsGivesNothing) {
  // Without that path the handshake fails before any request is sent, so the server records none
  // and the body is empty.
  CurlInet layer(InetSettings{{5000, 5000}, "", 10});
  const testing::ScopedSeam installed(install_inet, &layer);
  Bytes body = fetch_page(Text(server->url("/secure")));
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(server->requests().empty());
}

// A redirect within TLS is followed; one that would carry the request on in clear (the
// Referer naming the secure address, the cookies) is refused, and the fetch gives nothing.
TEST_F(FetchPageOverTls, RedirectIsFollowedOnlyWhileItStaysOnTls) {
  PlainServer plain;
  ASSERT_TRUE(plain.listening());
  plain.answer("/landing", {"in clear"});
  server->answer("/downgrade", redirect_to(plain.url("/landing")));

  CurlInet layer(InetSettings{{5000, 5000}, certificate, 10});
  const testing::ScopedSeam installed(install_inet, &layer);
  // /hop redirects to /secure on the same TLS server, so it is followed.
  Bytes followed = fetch_page(Text(server->url("/hop")));
  Text response_headers;
  Bytes refused = fetch_page(Text(server->url("/downgrade")), 0, Text(), Text(), Text(), Text(), 0,
                             &response_headers);

  EXPECT_EQ(followed.data(), "over tls");
  EXPECT_TRUE(refused.empty());
  EXPECT_TRUE(plain.requests().empty());
  // The refused redirect leaves the header buffer as its prefilled spaces.
  EXPECT_EQ(response_headers.str(), std::string(RAW_HEADER_CAPACITY, ' '));
}

}  // namespace
}  // namespace sonivo
