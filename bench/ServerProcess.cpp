/*
 * Forks a child that runs a fault server serving `size` bytes of the pattern. The child sends the
 * port it bound back to the parent through one pipe, then blocks on a second pipe until the parent
 * closes its end.
 */
#include "bench/ServerProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/FaultServer.h"

namespace sonivo::bench {

ChildServer start_pattern_server(int64_t size) {
  int port_pipe[2];
  int hold_pipe[2];
  if (::pipe(port_pipe) != 0 || ::pipe(hold_pipe) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(port_pipe[0]);
    ::close(hold_pipe[1]);
    testing::FaultServer server(testing::FaultServer::pattern(0, size), 200000);
    const int p = server.port();
    if (::write(port_pipe[1], &p, sizeof p) != sizeof p) {
      ::_exit(1);
    }
    char byte;
    // read returns 0 only once every write end is closed, which is why the child closed its own
    // copy of the write end first.
    while (::read(hold_pipe[0], &byte, 1) > 0) {
    }
    ::_exit(0);  // the parent closed its end: stop serving
  }
  ::close(port_pipe[1]);
  ::close(hold_pipe[0]);
  int port = 0;
  // The parent blocks here until the child has bound its port, so the returned server is ready to
  // accept at once.
  if (::read(port_pipe[0], &port, sizeof port) != sizeof port) {
    std::fprintf(stderr, "server did not start\n");
    std::exit(1);
  }
  ::close(port_pipe[0]);
  return ChildServer(pid, port, hold_pipe[1]);
}

}  // namespace sonivo::bench
