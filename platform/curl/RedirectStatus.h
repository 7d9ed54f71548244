#pragma once
// The statuses whose Location the clients that follow redirects hop by hop (the page
// fetch, a movie's requests) take as the next address. Others (300, 304, 305) are answers
// of their own.

namespace sonivo {

inline bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace sonivo
