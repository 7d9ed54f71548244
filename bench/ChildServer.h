#pragma once
// A loopback server of the benches that runs in a child process of its own, so that its
// work is not counted in the bench's own process and threads. The child serves until the
// object goes: the parent holds one end of a pipe, and the child stops once it reads the
// end. Made by start_pattern_server (ServerProcess.h) and start_delay_proxy (DelayProxy.h).

#include <sys/types.h>

#include <string>

namespace sonivo::bench {

class ChildServer {
 public:
  ChildServer(pid_t pid, int port, int hold_fd) : pid_(pid), port_(port), hold_fd_(hold_fd) {}
  ~ChildServer();  // lets the child go and waits for it
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  int port() const { return port_; }
  // The served file's address.
  std::string url() const;

 private:
  pid_t pid_;
  int port_;
  int hold_fd_;
};

}  // namespace sonivo::bench
