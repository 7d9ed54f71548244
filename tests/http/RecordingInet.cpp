/*
 * Stands in for the internet layer: each method appends its name to calls, keeps its arguments in
 * a per-method vector, and answers from the script fields. Open, connect and open-request return
 * the fixed handles INTERNET, CONNECTION and REQUEST unless their fail flag is set, so a test can
 * check that each call was given the handle the one before it returned. Reads hand out body in
 * order, and the query copies raw_headers. Every other call reports success.
 */
#include "tests/http/RecordingInet.h"

#include <algorithm>
#include <cstring>

namespace sonivo::testing {
namespace {

// Keeps a null argument apart from an empty string, so a test can tell a null agent or proxy from
// one passed as "".
std::optional<std::string> optional_string(const char* text) {
  if (!text) {
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace

// Installation is done by the installed_ initializer. It is declared last, so it runs after every
// other member is built and is undone before any of them is destroyed.
RecordingInet::RecordingInet() = default;

InternetHandle RecordingInet::internet_open(const char* agent, std::uint32_t access_type,
                                            const char* proxy, const char* proxy_bypass,
                                            std::uint32_t flags) {
  calls.push_back("open");
  opens.push_back({optional_string(agent), access_type, optional_string(proxy),
                   optional_string(proxy_bypass), flags});
  // A fail flag changes only the returned handle; the call is still recorded.
  return fail_open ? NO_HANDLE : INTERNET;
}

InternetHandle RecordingInet::internet_connect(InternetHandle internet, const char* server,
                                               InternetPort port, const char* user,
                                               const char* password, std::uint32_t service,
                                               std::uint32_t flags, std::uintptr_t) {
  calls.push_back("connect");
  // A null server is stored as "". User and password are kept only as present or absent, so their
  // text never lands in the record.
  connects.push_back(
      {internet, server ? server : "", port, user != nullptr, password != nullptr, service, flags});
  return fail_connect ? NO_HANDLE : CONNECTION;
}

InternetHandle RecordingInet::http_open_request(InternetHandle connection, const char* verb,
                                                const char* object_name, const char* version,
                                                const char* referrer,
                                                const char* const* accept_types,
                                                std::uint32_t flags, std::uintptr_t) {
  calls.push_back("open_request");
  requests.push_back({connection, verb ? verb : "", object_name ? object_name : "",
                      version ? version : "", referrer != nullptr, accept_types != nullptr, flags});
  return fail_open_request ? NO_HANDLE : REQUEST;
}

bool RecordingInet::http_send_request(InternetHandle request, const char* headers,
                                      std::uint32_t headers_length, const void* body_bytes,
                                      std::uint32_t body_length) {
  calls.push_back("send");
  // Exactly headers_length bytes are copied, so a header block without a terminator is read
  // correctly and a length shorter than the text shows up in the record.
  SendCall call{request, std::string(headers, headers_length), headers_length, std::nullopt,
                body_length};
  // A null body stays nullopt, apart from a non-null body of length zero, which becomes "".
  if (body_bytes) {
    call.body = std::string(static_cast<const char*>(body_bytes), body_length);
  }
  sends.push_back(call);
  return true;
}

bool RecordingInet::internet_read_file(InternetHandle, void* buffer, std::uint32_t to_read,
                                       std::uint32_t* read) {
  calls.push_back("read");
  read_sizes.push_back(to_read);
  // Serves body in order across calls, at most to_read bytes each, still reporting success. For
  // example, a 10-byte body read 4 bytes at a time gives 4, 4, 2 and then 0 bytes.
  std::size_t count = std::min<std::size_t>(to_read, body.size() - delivered_);
  std::memcpy(buffer, body.data() + delivered_, count);
  delivered_ += count;
  *read = static_cast<std::uint32_t>(count);
  return true;
}

bool RecordingInet::http_query_info(InternetHandle, std::uint32_t info_level, void* buffer,
                                    std::uint32_t* length, std::uint32_t* index) {
  calls.push_back("query");
  queries.push_back({info_level, *length, index != nullptr});
  // The needed length counts the terminator: 10 header bytes need *length of at least 11. On
  // failure *length is left as the caller passed it; the request above already recorded it.
  if (raw_headers.empty() || raw_headers.size() + 1 > *length) {
    return false;
  }
  std::memcpy(buffer, raw_headers.c_str(), raw_headers.size() + 1);
  *length = static_cast<std::uint32_t>(raw_headers.size());
  return true;
}

bool RecordingInet::internet_close_handle(InternetHandle handle) {
  // The handle is part of the call name, for example "close 33", so the order of closes among the
  // other calls can be checked.
  calls.push_back("close " + std::to_string(handle));
  closed.push_back(handle);
  return true;
}

bool RecordingInet::internet_set_cookie(const char* url, const char* name, const char* data) {
  calls.push_back("set_cookie");
  cookies.push_back({url ? url : "", name ? name : "", data ? data : ""});
  return true;
}

}  // namespace sonivo::testing
