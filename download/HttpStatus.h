#pragma once
// The statuses of an answer to a ranged request that the run decides on: the part asked
// for, or nothing left to send from where it asked.

#include <cstdint>

namespace sonivo {

inline constexpr int32_t HTTP_PARTIAL_CONTENT = 206;
inline constexpr int32_t HTTP_RANGE_NOT_SATISFIABLE = 416;

}  // namespace sonivo
