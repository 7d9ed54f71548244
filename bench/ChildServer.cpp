/*
 * Closing the parent's pipe end makes the child stop serving, and waitpid then reaps it so no
 * zombie is left.
 */
#include "bench/ChildServer.h"

#include <sys/wait.h>
#include <unistd.h>

namespace sonivo::bench {

ChildServer::~ChildServer() {
  ::close(hold_fd_);
  ::waitpid(pid_, nullptr, 0);
}

std::string ChildServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/file.bin";
}

}  // namespace sonivo::bench
