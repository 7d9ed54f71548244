/*
 * Forks a child process that accepts loopback clients and opens a matching upstream connection for
 * each one. Each Link pairs two Directions. Whatever one side sends is stamped with a due time and
 * kept in a queue, and it is written to the other side once that time has passed. A single poll
 * loop waits on the listener, the hold pipe, every socket still open for reading and every socket
 * with due bytes. It then reads, writes, and drops the links whose two directions are both shut.
 * The loop ends when the parent closes the hold pipe or the lifetime runs out.
 */
#include "bench/DelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LoopbackSocket.h"

namespace sonivo::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Each read chunk is kept whole with its own due time, so bytes go out in the order and at the
// spacing they arrived.
struct Held {
  Clock::time_point due;
  std::string bytes;
};

// One direction of one connection: what was read from `from` waits in `held` until it
// is due, then goes to `to`.
struct Direction {
  int from = -1;
  int to = -1;
  std::deque<Held> held;
  bool from_ended = false;
  bool to_shut = false;

  // A direction is finished only after its write side has been shut down, which needs the source
  // ended and the queue drained.
  bool done() const { return to_shut; }
};

struct Link {
  Direction up;    // client to server
  Direction down;  // server to client
};

// TCP_NODELAY sends each due chunk at once, so Nagle's algorithm adds no wait on top of the set
// delay.
void set_non_blocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The connect blocks and only then is the socket made non-blocking, so the upstream link is
// already established when it joins the loop.
int connect_upstream(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  set_non_blocking(fd);
  return fd;
}

// The loop reads until the socket would block. Each chunk is due `delay` after it arrived.
void read_into(Direction& d, Clock::duration delay) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(d.from, buffer, sizeof buffer);
    if (n > 0) {
      d.held.push_back({Clock::now() + delay, std::string(buffer, static_cast<size_t>(n))});
      continue;
    }
    // End of file or any real error ends this source. EAGAIN and EINTR only leave the rest for the
    // next poll round.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      d.from_ended = true;
    }
    return;
  }
}

// Only chunks already due are written, in order.
void write_due(Direction& d) {
  const Clock::time_point now = Clock::now();
  while (!d.held.empty() && d.held.front().due <= now) {
    std::string& bytes = d.held.front().bytes;
    const ssize_t n = ::write(d.to, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return;
      }
      // A hard write error drops the queued bytes and marks the source ended, so the shutdown
      // below still happens and the link can be removed.
      d.held.clear();  // the other side is gone
      d.from_ended = true;
      break;
    }
    // After a partial write the rest stays at the front, and the function returns to wait for
    // POLLOUT.
    bytes.erase(0, static_cast<size_t>(n));
    if (!bytes.empty()) {
      return;
    }
    d.held.pop_front();
  }
  // The write side is shut only after every held byte has gone out, so the peer sees end of stream
  // after the last delayed data.
  if (d.held.empty() && d.from_ended && !d.to_shut) {
    ::shutdown(d.to, SHUT_WR);
    d.to_shut = true;
  }
}

[[noreturn]] void serve(int listener, int hold_fd, int upstream_port, int delay_ms,
                        int lifetime_s) {
  const Clock::duration delay = std::chrono::milliseconds(delay_ms);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(lifetime_s);
  std::vector<std::unique_ptr<Link>> links;
  while (Clock::now() < end) {
    // The listener is always at index 0 and the hold pipe at index 1. The checks after poll depend
    // on these places.
    std::vector<pollfd> fds{{listener, POLLIN, 0}, {hold_fd, POLLIN, 0}};
    Clock::time_point wake = end;
    for (const auto& link : links) {
      for (Direction* d : {&link->up, &link->down}) {
        if (!d->from_ended) {
          fds.push_back({d->from, POLLIN, 0});
        }
        if (!d->held.empty()) {
          const bool due = d->held.front().due <= Clock::now();
          if (due) {
            fds.push_back({d->to, POLLOUT, 0});
          } else {
            wake = std::min(wake, d->held.front().due);
          }
        }
      }
    }
    // Adding 999 microseconds rounds the wait up to whole milliseconds, so poll does not wake just
    // before the due time and spin. For example, 2.3 ms becomes 3.299 and truncates to 3. A due
    // time already past clamps to 0.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        wake - Clock::now() + std::chrono::microseconds(999));
    ::poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(0, wait.count())));
    // When the parent closes its write end, the read end reports POLLHUP or end of file, and
    // either makes revents nonzero.
    if (fds[1].revents != 0) {
      break;  // the parent closed its end
    }
    if (fds[0].revents & POLLIN) {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client >= 0) {
        const int server = connect_upstream(upstream_port);
        if (server < 0) {
          ::close(client);
        } else {
          set_non_blocking(client);
          auto link = std::make_unique<Link>();
          link->up.from = client;
          link->up.to = server;
          link->down.from = server;
          link->down.to = client;
          links.push_back(std::move(link));
        }
      }
    }
    for (auto& link : links) {
      for (Direction* d : {&link->up, &link->down}) {
        if (!d->from_ended) {
          read_into(*d, delay);
        }
        write_due(*d);
      }
    }
    // Each link holds just two sockets. up.from is the client and down.from is the upstream
    // server, so closing both froms closes everything.
    std::erase_if(links, [](const std::unique_ptr<Link>& link) {
      if (!(link->up.done() && link->down.done())) {
        return false;
      }
      ::close(link->up.from);
      ::close(link->down.from);
      return true;
    });
  }
  ::_exit(0);
}

}  // namespace

ChildServer start_delay_proxy(int upstream_port, int delay_ms, int lifetime_s) {
  const testing::LoopbackListener listening = testing::listen_on_loopback();
  if (listening.fd < 0) {
    std::perror("proxy");
    std::exit(1);
  }
  const int listener = listening.fd;
  int hold_pipe[2];
  if (::pipe(hold_pipe) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  // The child closes its copy of the pipe's write end. Otherwise the pipe would never report
  // closed, and only the lifetime would end it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(hold_pipe[1]);
    // serve never returns and leaves through _exit, so the child runs none of the parent's exit
    // handlers or static destructors.
    serve(listener, hold_pipe[0], upstream_port, delay_ms, lifetime_s);
  }
  ::close(listener);
  ::close(hold_pipe[0]);
  // The parent keeps only the write end. Closing it, which ChildServer's destructor does, stops
  // the child.
  return ChildServer(pid, listening.port, hold_pipe[1]);
}

}  // namespace sonivo::bench
