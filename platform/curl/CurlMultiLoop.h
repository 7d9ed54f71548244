#pragma once
// The polling loop of a transfer that moves only inside its owner's calls: one easy handle
// in a multi handle of its own, no thread and no event loop. The owner decides between
// rounds whether to go on and how long to wait; libcurl wakes the wait early when a socket
// of the transfer is ready.

#include <curl/curl.h>

#include <optional>

namespace sonivo {

// Does what libcurl has due without waiting. The result of `easy`'s transfer once it has
// ended (its message is read, so it is given once), nothing while it runs.
std::optional<CURLcode> perform_due(CURLM* multi, CURL* easy);

// Waits at most `milliseconds` for a socket of `multi` to be ready.
void wait_for_sockets(CURLM* multi, int milliseconds);

// Performs, and between rounds waits, until the transfer of `easy` ends, whose result comes
// back, or `next_wait` ends the loop, and nothing comes back. `next_wait` runs after every
// round that did not end the transfer: it gives the longest wait before the next round in
// milliseconds (0: the next round at once), or nothing to end the loop.
template <typename NextWait>
std::optional<CURLcode> perform_until(CURLM* multi, CURL* easy, NextWait next_wait) {
  for (;;) {
    if (const std::optional<CURLcode> result = perform_due(multi, easy)) {
      return result;
    }
    const std::optional<int> wait_ms = next_wait();
    if (!wait_ms) {
      return std::nullopt;
    }
    wait_for_sockets(multi, *wait_ms);
  }
}

}  // namespace sonivo
