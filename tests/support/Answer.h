#pragma once
// A fixed HTTP answer, as the test servers (PlainServer, FaultServer) give it for a path.

#include <string>
#include <utility>
#include <vector>

namespace sonivo::testing {

struct Answer {
  Answer(std::string body_ = "", std::string type_ = "text/plain", int status_ = 200)
      : status(status_), body(std::move(body_)), type(std::move(type_)) {}
  Answer& with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }

  int status;
  std::string body;
  std::string type;                                          // empty: no Content-Type
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
};

// A redirect to `location`.
inline Answer redirect_to(const std::string& location, int status = 302) {
  return Answer("", "text/plain", status).with_header("Location", location);
}

// A page as a site serves it: HTML that says it is UTF-8.
inline Answer html_page(std::string body) {
  return Answer(std::move(body), "text/html; charset=utf-8");
}

}  // namespace sonivo::testing
