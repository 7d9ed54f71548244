/*
 * Runs one round of a multi handle without blocking and reports whether one easy handle's transfer
 * has ended, or waits on the handle's sockets.
 */
#include "platform/curl/CurlMultiLoop.h"

namespace sonivo {

std::optional<CURLcode> perform_due(CURLM* multi, CURL* easy) {
  int running = 0;
  curl_multi_perform(multi, &running);
  int queued = 0;
  // Messages for other easy handles in the same multi handle are read here and dropped.
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
      return message->data.result;
    }
  }
  return std::nullopt;
}

void wait_for_sockets(CURLM* multi, int milliseconds) {
  curl_multi_poll(multi, nullptr, 0, milliseconds, nullptr);
}

}  // namespace sonivo
