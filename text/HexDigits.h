#pragma once
// Hex digits as they stand in escapes and colours: the resume record's "%0A", the skin
// file's "#RRGGBB", a page's "&#x6B4C;". Either case is a digit; nothing else is.

namespace sonivo {

// 0 to 15 for a hex digit, -1 for any other byte.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The byte two hex digits stand for, 0 to 255; -1 when either is no hex digit.
constexpr int hex_pair_value(char high, char low) {
  const int high_value = hex_digit_value(high);
  const int low_value = hex_digit_value(low);
  if (high_value < 0 || low_value < 0) {
    return -1;
  }
  return high_value * 16 + low_value;
}

}  // namespace sonivo
