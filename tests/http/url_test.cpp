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
      {"http://a.b/c?d", "a.b", "/c?d", 80},
      {"http://A.B:8080/x", "a.b", "/x", 8080},
      {"http://A.B/X", "a.b", "/X", 80},
      {"a.b", "a.b", "/", 80},
      {"a.b:8080/x", "a.b", "/x", 8080},
      {"a.b:81", "a.b", "/", 81},
      {"http://a.b", "a.b", "/", 80},
      {"http://a.b:81", "a.b", "/", 81},
      {"https://a.b/x", "a.b", "/x", 0},
      {"https://a.b:8443/x", "a.b", "/x", 0},
      {"https://a.b", "a.b", "/", 0},
      {"http://a.b:8080abc/x", "a.b", "/x", 8080},
      {"http://a.b:/x", "a.b", "/x", 0},
      {"http://a.b?q=1", "a.b?q=1", "/", 80},
      {"http://p/x", "p", "//p/x", 80},
      {"HTTP://a.b/x", "http", "//a.b/x", 80},
      {"http://http://a.b/", "a.b", "/", 0},
      {"http://a.b/x?u=http://c.d/", "a.b", "/x?u=http://c.d/", 80},
      {"", "", "/", 80},
      // The host part empty: the empty host is found at position 1.
      {"http:///x", "", "///x", 80},
      // User information: the user name is the host, and the text after the first colon
      // does not begin with a number.
      {"http://user:secret@a.b/x", "user", "/x", 0},
      {"http://user:8@a.b:81/x", "user", "/x", 8},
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
