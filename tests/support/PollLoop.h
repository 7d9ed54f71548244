#pragma once
// The movie fetcher's event loop for tests without Qt: a poll() loop over the sockets and
// the timer the fetcher asks for, run until a condition holds or a bounded time passed.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "platform/webfetch/WebFetch.h"

namespace sonivo::testing {

class PollLoop : public webfetch::EventLoopHooks {
 public:
  void watch_socket(int socket, bool for_reading, bool for_writing) override {
    if (!for_reading && !for_writing) {
      sockets_.erase(socket);
      return;
    }
    sockets_[socket] = static_cast<short>((for_reading ? POLLIN : 0) | (for_writing ? POLLOUT : 0));
  }
  void arm_timer(long milliseconds) override { timer_ms_ = milliseconds; }

  // Runs until `done` holds or `limit` has passed; gives `done()`.
  template <class Done>
  bool run(webfetch::WebFetcher& fetcher, Done done,
           std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::vector<pollfd> fds;
      for (const auto& [socket, events] : sockets_) {
        fds.push_back({socket, events, 0});
      }
      const long wait = timer_ms_ < 0 ? 100 : std::min(timer_ms_, 100L);
      const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait));
      if (ready <= 0) {
        timer_ms_ = -1;
        fetcher.timer_fired();
        continue;
      }
      for (const pollfd& fd : fds) {
        if (fd.revents != 0) {
          fetcher.socket_ready(fd.fd, fd.revents & (POLLIN | POLLHUP | POLLERR),
                               fd.revents & POLLOUT);
        }
      }
    }
    return done();
  }

 private:
  std::map<int, short> sockets_;
  long timer_ms_ = -1;
};

}  // namespace sonivo::testing
