#pragma once
// A loopback file server (the download tests' fault server) in a child process of its
// own, so that its copy of the file and its buffers do not count in the memory of the
// process that measures. The child serves until the returned server goes away.
//
// Fork it before anything starts threads of its own (a Qt application, say).

#include <cstdint>

#include "bench/ChildServer.h"

namespace sonivo::bench {

// Serves a file of `size` bytes of the fault server's pattern.
ChildServer start_pattern_server(int64_t size);

}  // namespace sonivo::bench
