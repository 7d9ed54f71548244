#pragma once
// Lines of a header block and of our own line-based files: a line ends at LF, and a CR
// just before the LF is part of the line end, not of the line, so CR LF and bare LF files
// read alike.

#include <optional>
#include <string_view>
#include <vector>

namespace sonivo {

// The first line of `rest`, without its line end; `rest` then starts after the LF. Nothing
// when `rest` holds no LF: an unended last piece stays in `rest`, for the caller to judge.
std::optional<std::string_view> take_line(std::string_view& rest);

// Every line of `block` as take_line gives them, then the unended last piece when it is not
// empty, without a CR at its end. Views into `block`.
std::vector<std::string_view> split_lines(std::string_view block);

}  // namespace sonivo
