/*
 * Splits text at LF, dropping one CR just before it. take_line consumes lines from the caller's
 * view; split_lines repeats it, then keeps any non-empty unended tail.
 */
#include "text/Lines.h"

namespace sonivo {
namespace {

// Only one CR is removed: "a\r\r\n" yields "a\r".
std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

std::optional<std::string_view> take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view line = without_cr(rest.substr(0, end));
  rest.remove_prefix(end + 1);
  return line;
}

std::vector<std::string_view> split_lines(std::string_view block) {
  std::vector<std::string_view> lines;
  while (const std::optional<std::string_view> line = take_line(block)) {
    lines.push_back(*line);
  }
  if (!block.empty()) {
    lines.push_back(without_cr(block));
  }
  return lines;
}

}  // namespace sonivo
