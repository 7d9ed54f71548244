#include <gtest/gtest.h>

#include "http/Url.h"
#include "text/Gbk.h"

namespace sonivo {
namespace {

struct UrlCase {
  const char* address;
  const char* host;
  const char* path;
  int port;
};

TEST(Url, SplitsEveryAddressOfTheTable) {
  const UrlCase cases[] = {
      {.address = "http://a.b/c?d", .host = "a.b", .path = "/c?d", .port = 80},
      {.address = "http://A.B:8080/x", .host = "a.b", .path = "/x", .port = 8080},
      {.address = "http://A.B/X", .host = "a.b", .path = "/X", .port = 80},
      {.address = "a.b", .host = "a.b", .path = "/", .port = 80},
      {.address = "a.b:8080/x", .host = "a.b", .path = "/x", .port = 8080},
      {.address = "a.b:81", .host = "a.b", .path = "/", .port = 81},
      {.address = "http://a.b", .host = "a.b", .path = "/", .port = 80},
      {.address = "http://a.b:81", .host = "a.b", .path = "/", .port = 81},
      {.address = "https://a.b/x", .host = "a.b", .path = "/x", .port = 0},
      {.address = "https://a.b:8443/x", .host = "a.b", .path = "/x", .port = 0},
      {.address = "https://a.b", .host = "a.b", .path = "/", .port = 0},
      {.address = "http://a.b:8080abc/x", .host = "a.b", .path = "/x", .port = 8080},
      {.address = "http://a.b:/x", .host = "a.b", .path = "/x", .port = 0},
      {.address = "http://a.b?q=1", .host = "a.b?q=1", .path = "/", .port = 80},
      {.address = "http://p/x", .host = "p", .path = "//p/x", .port = 80},
      {.address = "HTTP://a.b/x", .host = "http", .path = "//a.b/x", .port = 80},
      {.address = "http://http://a.b/", .host = "a.b", .path = "/", .port = 0},
      {.address = "http://a.b/x?u=http://c.d/",
       .host = "a.b",
       .path = "/x?u=http://c.d/",
       .port = 80},
      {.address = "", .host = "", .path = "/", .port = 80},
      // The host part empty: the empty host is found at position 1.
      {.address = "http:///x", .host = "", .path = "///x", .port = 80},
      // The port is read from the authority, which is empty here, not from the path.
      {.address = "http:///b:5", .host = "", .path = "///b:5", .port = 80},
      // User information: the user name is the host, and the text after the first colon
      // does not begin with a number.
      {.address = "http://user:secret@a.b/x", .host = "user", .path = "/x", .port = 0},
      {.address = "http://user:8@a.b:81/x", .host = "user", .path = "/x", .port = 8},
  };
  for (const UrlCase& c : cases) {
    const Text address(c.address);
    EXPECT_EQ(url_host(address).str(), c.host) << c.address;
    EXPECT_EQ(url_path(address).str(), c.path) << c.address;
    EXPECT_EQ(url_port(address), c.port) << c.address;
  }
}

TEST(Url, StepsOverTwoByteCharacters) {
  // B0 41 is one character whose trail byte looks like "A": lower-casing leaves it alone.
  const Text address(std::string("http://\xB0\x41Q.cn/") + "\xD6\xD0");
  EXPECT_EQ(url_host(address).str(), "\xB0\x41q.cn");
  EXPECT_EQ(url_path(address).str(), "/\xD6\xD0");
  EXPECT_EQ(url_port(address), 80);

  const Text chinese = gbk("http://音乐.cn:８０８１/歌曲?名=夜曲");
  EXPECT_EQ(url_host(chinese), gbk("音乐.cn"));
  EXPECT_EQ(url_path(chinese), gbk("/歌曲?名=夜曲"));
  EXPECT_EQ(url_port(chinese), 8081);  // full-width digits read as ASCII
}

}  // namespace
}  // namespace sonivo
