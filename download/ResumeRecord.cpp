/*
 * Writes and reads the resume record as text: a fixed first line, one "key value" line per fact
 * with the value percent-escaped, then "end". format_resume_record always writes url and total,
 * and writes etag, last-modified and part only when they hold something. parse_resume_record
 * accepts only that shape and returns nothing for anything else. compare_resume_record sets a
 * stored record against the facts of the current answers: any stated value that differs
 * contradicts it, and agreement needs the same address and total plus at least one shared
 * validator.
 */
#include "download/ResumeRecord.h"

#include <array>
#include <cstdint>

#include "download/ByteCount.h"
#include "text/HexDigits.h"
#include "text/Lines.h"
#include "text/PercentEncoding.h"

namespace sonivo {
namespace {

constexpr std::string_view FIRST_LINE = "sonivo-part 1";
constexpr std::string_view LAST_LINE = "end";
constexpr std::string_view URL_KEY = "url";
constexpr std::string_view TOTAL_KEY = "total";
constexpr std::string_view ETAG_KEY = "etag";
constexpr std::string_view LAST_MODIFIED_KEY = "last-modified";
constexpr std::string_view PART_KEY = "part";
constexpr int64_t MAX_NUMBER = INT64_MAX;
// INT64_MAX has 19 digits, so a longer string of digits can never fit and is refused before any
// arithmetic.
constexpr std::size_t MAX_DIGITS = 19;

bool needs_escape(unsigned char byte) {
  // Escaping every control byte, including the line break, keeps each value on its own line; '%'
  // is escaped so that the decoder never mistakes a written '%' for an escape.
  return byte < 0x20 || byte == 0x7F || byte == '%';
}

bool kept_as_written(unsigned char byte) {
  return !needs_escape(byte);
}

std::string escaped(const std::string& value) {
  return percent_encode(value, kept_as_written);
}

// The value as written by `escaped`; nothing for a broken escape, a raw control byte, or
// a zero byte (a Text cannot hold one, so the writer never wrote it).
std::optional<std::string> unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t at = 0; at < value.size(); ++at) {
    const auto byte = static_cast<unsigned char>(value[at]);
    if (byte != '%') {
      if (needs_escape(byte)) {
        return std::nullopt;
      }
      out += value[at];
      continue;
    }
    // An escape needs two more characters: in "ab%4" (size 4), the '%' is at 2 and 2 + 2 >= 4, so
    // the value is refused.
    if (at + 2 >= value.size()) {
      return std::nullopt;
    }
    const int byte_value = hex_pair_value(value[at + 1], value[at + 2]);
    // Any value not above zero is refused, so "%00" fails like a broken pair.
    if (byte_value <= 0) {
      return std::nullopt;
    }
    out += static_cast<char>(byte_value);
    at += 2;
  }
  return out;
}

// Plain decimal digits, no sign, at most `limit`.
std::optional<int64_t> number_of(std::string_view digits, int64_t limit) {
  if (digits.empty() || digits.size() > MAX_DIGITS) {
    return std::nullopt;
  }
  int64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const int digit = c - '0';
    // Checks number * 10 + digit <= INT64_MAX without overflowing. For example, 922337203685477580
    // followed by 8 is refused, because (INT64_MAX - 8) / 10 is 922337203685477579.
    if (number > (MAX_NUMBER - digit) / 10) {
      return std::nullopt;
    }
    number = number * 10 + digit;
  }
  if (number > limit) {
    return std::nullopt;
  }
  return number;
}

// "<length> <modified_ns>".
std::optional<PartState> part_of(std::string_view value) {
  const auto space = value.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<int64_t> length = number_of(value.substr(0, space), MAX_BYTE_COUNT);
  const std::optional<int64_t> modified = number_of(value.substr(space + 1), MAX_NUMBER);
  if (!length || !modified) {
    return std::nullopt;
  }
  return PartState{*length, *modified};
}

}  // namespace

std::string format_resume_record(const ResumeRecord& record) {
  std::string out(FIRST_LINE);
  out += '\n';
  auto line = [&out](std::string_view key, const std::string& value) {
    out += key;
    out += ' ';
    out += escaped(value);
    out += '\n';
  };
  line(URL_KEY, record.url.str());
  // A zero or negative total is written as 0, which the parser reads back as a stated total of 0,
  // meaning none was stated.
  line(TOTAL_KEY, std::to_string(record.total_length > 0 ? record.total_length : 0));
  if (!record.etag.empty()) {
    line(ETAG_KEY, record.etag.str());
  }
  if (!record.last_modified.empty()) {
    line(LAST_MODIFIED_KEY, record.last_modified.str());
  }
  // The part line is written only when both numbers are known. A value of -1 (an unknown
  // modification time) leaves the record without a part.
  if (record.part && record.part->length >= 0 && record.part->modified_ns >= 0) {
    line(PART_KEY,
         std::to_string(record.part->length) + " " + std::to_string(record.part->modified_ns));
  }
  out += LAST_LINE;
  out += '\n';
  return out;
}

std::optional<ResumeRecord> parse_resume_record(std::string_view stored) {
  if (stored.size() > MAX_RESUME_RECORD_SIZE) {
    return std::nullopt;
  }
  std::string_view rest = stored;
  if (take_line(rest) != FIRST_LINE) {
    return std::nullopt;
  }
  ResumeRecord record;
  // url, total, etag, last-modified, part: each at most once.
  std::array<bool, 5> seen{};
  for (;;) {
    const std::optional<std::string_view> next = take_line(rest);
    if (!next) {
      return std::nullopt;  // cut off before "end"
    }
    const std::string_view line = *next;
    if (line == LAST_LINE) {
      break;
    }
    const auto space = line.find(' ');
    if (space == std::string_view::npos) {
      return std::nullopt;
    }
    const std::string_view key = line.substr(0, space);
    const std::optional<std::string> value = unescaped(line.substr(space + 1));
    if (!value) {
      return std::nullopt;
    }
    std::size_t slot = 0;
    if (key == URL_KEY) {
      slot = 0;
      record.url = Text(*value);
    } else if (key == TOTAL_KEY) {
      slot = 1;
      const std::optional<int64_t> total = number_of(*value, MAX_BYTE_COUNT);
      if (!total) {
        return std::nullopt;
      }
      record.total_length = *total;
    } else if (key == ETAG_KEY) {
      slot = 2;
      record.etag = Text(*value);
    } else if (key == LAST_MODIFIED_KEY) {
      slot = 3;
      record.last_modified = Text(*value);
    } else if (key == PART_KEY) {
      slot = 4;
      record.part = part_of(*value);
      if (!record.part) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    if (seen[slot]) {
      return std::nullopt;
    }
    seen[slot] = true;
  }
  // Text after "end" makes the record invalid, and so does a missing url or total line, since the
  // writer always writes both.
  if (!rest.empty() || !seen[0] || !seen[1]) {
    return std::nullopt;
  }
  return record;
}

RecordMatch compare_resume_record(const ResumeRecord& stored, const ResumeRecord& now) {
  // A total of 0 on either side means it was not stated, so it cannot contradict.
  const bool totals_differ =
      stored.total_length > 0 && now.total_length > 0 && stored.total_length != now.total_length;
  const bool both_etag = !stored.etag.empty() && !now.etag.empty();
  const bool both_modified = !stored.last_modified.empty() && !now.last_modified.empty();
  if (totals_differ || (both_etag && stored.etag != now.etag) ||
      (both_modified && stored.last_modified != now.last_modified)) {
    return RecordMatch::Contradicted;
  }
  // Equal totals include two unstated ones. Stored and current answers with total 0 and the same
  // ETag therefore confirm each other.
  if (stored.url == now.url && stored.total_length == now.total_length &&
      (both_etag || both_modified)) {
    return RecordMatch::Confirmed;
  }
  return RecordMatch::Unconfirmed;
}

}  // namespace sonivo
