#include "sandbox/MediaSniffing.h"

#include <cstdint>

namespace sonivo::sandbox {
namespace {

std::uint8_t byte_at(std::string_view body, std::size_t i) {
  return static_cast<std::uint8_t>(body[i]);
}

// ID3v2: "ID3", a major version of 2, 3 or 4 (a control byte no text has there), a
// revision, flags, then four size bytes of seven bits each.
bool is_id3_tag(std::string_view body) {
  const unsigned major = body.size() < 10 ? 0 : byte_at(body, 3);
  if (body.size() < 10 || body.substr(0, 3) != "ID3" || major < 2 || major > 4 ||
      byte_at(body, 4) == 0xFF) {
    return false;
  }
  for (std::size_t i = 6; i < 10; ++i) {
    if (byte_at(body, i) & 0x80) {
      return false;
    }
  }
  return true;
}

// An MPEG audio frame header: eleven sync bits, then a version, layer, bit rate and
// sample rate that are not the reserved values.
bool is_mpeg_audio_frame(std::string_view body) {
  if (body.size() < 4 || byte_at(body, 0) != 0xFF || (byte_at(body, 1) & 0xE0) != 0xE0) {
    return false;
  }
  const unsigned version = (byte_at(body, 1) >> 3) & 0x3;
  const unsigned layer = (byte_at(body, 1) >> 1) & 0x3;
  const unsigned bit_rate = byte_at(body, 2) >> 4;
  const unsigned sample_rate = (byte_at(body, 2) >> 2) & 0x3;
  return version != 1 && layer != 0 && bit_rate != 0xF && sample_rate != 3;
}

bool starts_with(std::string_view body, std::string_view start) {
  return body.substr(0, start.size()) == start;
}

}  // namespace

MediaKind sniff_media(std::string_view body) {
  if (starts_with(body, "FWS") || starts_with(body, "CWS") || starts_with(body, "ZWS")) {
    return MediaKind::Movie;
  }
  if (starts_with(body, "\xFF\xD8\xFF") || starts_with(body, "\x89PNG\r\n\x1A\n") ||
      starts_with(body, "GIF87a") || starts_with(body, "GIF89a")) {
    return MediaKind::Image;
  }
  if (is_id3_tag(body) || is_mpeg_audio_frame(body)) {
    return MediaKind::Sound;
  }
  return MediaKind::None;
}

const char* media_kind_name(MediaKind kind) {
  switch (kind) {
    case MediaKind::None:
      return "none";
    case MediaKind::Sound:
      return "sound";
    case MediaKind::Image:
      return "image";
    case MediaKind::Movie:
      return "movie";
  }
  return "?";
}

}  // namespace sonivo::sandbox
