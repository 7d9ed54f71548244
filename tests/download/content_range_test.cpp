/*
 * Checks parse_content_range on Content-Range values: two plain ranges, the form without a range,
 * an unknown total, values beyond 32 bits, an extra blank and malformed input. Each case gives the
 * expected start, end, total and whether a range was read; fields that are not read stay 0.
 */
#include <gtest/gtest.h>

#include "download/ContentRange.h"

namespace sonivo {
namespace {

TEST(ContentRangeTest, ReadsStartEndAndTotal) {
  struct Case {
    const char* value;
    int64_t start, end, total;
    bool has_range;
  };
  // In the large case the end and total exceed 2147483647, the largest 32-bit signed value, so the
  // fields must be 64-bit.
  const Case cases[] = {
      {.value = "bytes 0-20479/3145728",
       .start = 0,
       .end = 20479,
       .total = 3145728,
       .has_range = true},
      {.value = "bytes 20480-40959/3145728",
       .start = 20480,
       .end = 40959,
       .total = 3145728,
       .has_range = true},
      {.value = "bytes */3145728",
       .start = 0,
       .end = 0,
       .total = 3145728,
       .has_range = false},  // the form of a 416
      {.value = "bytes 0-99/*",
       .start = 0,
       .end = 99,
       .total = 0,
       .has_range = true},  // unknown total
      {.value = "bytes 2147473648-2147494127/2147513648",
       .start = 2147473648,
       .end = 2147494127,
       .total = 2147513648,
       .has_range = true},
      {.value = "bytes  7-9/10",
       .start = 7,
       .end = 9,
       .total = 10,
       .has_range = true},  // the number skips leading blanks
      {.value = "garbage", .start = 0, .end = 0, .total = 0, .has_range = false},
      {.value = "", .start = 0, .end = 0, .total = 0, .has_range = false},
  };
  // Each value is streamed into the failure message, so a failing case names itself.
  for (const auto& c : cases) {
    const ContentRange range = parse_content_range(Text(c.value));
    EXPECT_EQ(range.start, c.start) << c.value;
    EXPECT_EQ(range.end, c.end) << c.value;
    EXPECT_EQ(range.total, c.total) << c.value;
    EXPECT_EQ(range.has_range, c.has_range) << c.value;
  }
}

}  // namespace
}  // namespace sonivo
