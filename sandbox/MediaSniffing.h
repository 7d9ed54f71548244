#pragma once
// What an answer's first bytes say it is. Flash Player let a movie play a sound, show a
// picture or load a movie from any host, while data from another host needed that host's
// consent. The kind is read from the bytes only: a server's Content-Type is whatever the
// server chose to say.

#include <string_view>

namespace sonivo::sandbox {

enum class MediaKind {
  None,   // text, variables, XML, JSON or anything not recognised
  Sound,  // MP3: an ID3v2 tag or an MPEG audio frame header
  Image,  // JPEG, PNG or GIF
  Movie,  // SWF: FWS, CWS or ZWS
};

MediaKind sniff_media(std::string_view body);

const char* media_kind_name(MediaKind kind);

}  // namespace sonivo::sandbox
