// The resume record's text form, how a record compares with what a server says, and
// judge_part, which decides from both whether a file that held bytes may be continued.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "download/RangeRunTrust.h"
#include "download/ResumeRecord.h"
#include "download/StatusTexts.h"
#include "tests/support/CaseNames.h"

namespace sonivo {

// Quotes the text so that leading or trailing spaces, as in an etag, stay visible when gtest
// prints a failing value.
void PrintTo(const Text& text, std::ostream* out) {
  *out << '"' << text.str() << '"';
}
// Prints the four fields every record carries. The optional part state is not printed, so records
// that differ only there look alike in a failure message.
void PrintTo(const ResumeRecord& record, std::ostream* out) {
  *out << '{' << record.url.str() << ", " << record.total_length << ", " << record.etag.str()
       << ", " << record.last_modified.str() << '}';
}

void PrintTo(const PartDecision& decision, std::ostream* out) {
  // Indexed by the step's integer value, so the names must follow the declaration order of
  // PartDecision::Step. A new step needs a name at the matching position.
  const char* const steps[] = {"Continue", "CompareTail", "End"};
  *out << steps[static_cast<int>(decision.step)];
  // CONTINUE and COMPARE_TAIL below leave outcome at its default, so the outcome is printed only
  // for End.
  if (decision.step == PartDecision::Step::End) {
    *out << " with \"" << status_literal(decision.outcome) << '"';
  }
}

namespace {

// An HTTP date used as the Last-Modified value in the cases below.
const char* const DATE = "Tue, 05 May 2020 10:00:00 GMT";

// The written form is a version line, one "key value" line per field, and a closing "end" line,
// each ending in a line feed. The query string and the quoted ETag are written as given.
TEST(ResumeRecordTest, WritesReadableLines) {
  const ResumeRecord record{Text("http://127.0.0.1/a.mp3?sig=ab12&t=9"), 307317,
                            Text("\"5f3a-4b075\""), Text(DATE)};
  EXPECT_EQ(format_resume_record(record),
            "sonivo-part 1\n"
            "url http://127.0.0.1/a.mp3?sig=ab12&t=9\n"
            "total 307317\n"
            "etag \"5f3a-4b075\"\n"
            "last-modified Tue, 05 May 2020 10:00:00 GMT\n"
            "end\n");
  // Empty etag and last-modified produce no lines at all, while a zero total is still written as
  // "total 0".
  EXPECT_EQ(format_resume_record({Text("u"), 0, Text(), Text()}),
            "sonivo-part 1\nurl u\ntotal 0\nend\n");
  // A part state goes after the other fields as "part <length> <time>", both numbers in decimal.
  // Here that is length 4 and the 19-digit time exactly as stored.
  EXPECT_EQ(format_resume_record({Text("u"), 9, Text(), Text(), PartState{4, 1588672800123456789}}),
            "sonivo-part 1\nurl u\ntotal 9\npart 4 1588672800123456789\nend\n");
}

// Whatever a value holds (GBK, "%", line breaks, DEL, a leading space) reads back as it was.
TEST(ResumeRecordTest, EveryRecordReadsBackAsWritten) {
  // Includes a total of exactly 2^53 (the broken list below refuses 2^53 + 1), raw GBK bytes, an
  // empty url, spaces around an etag, a control byte as last-modified, and part states at
  // INT64_MAX and at zero.
  const ResumeRecord records[] = {
      {Text("http://h/%E6%99%B4.mp3"), 1, Text(), Text()},
      {Text("http://h/a\r\nb\x7f\tc d%"), int64_t{1} << 53, Text(" W/\"x\" "), Text("\x01")},
      {Text("\xc7\xe7\xcc\xec.mp3"), 0, Text("%00"), Text()},
      {Text(), 42, Text(), Text(DATE)},
      {Text("u"), 50000, Text("e"), Text(), PartState{40960, INT64_MAX}},
      {Text("u"), 0, Text(), Text(), PartState{0, 0}},
  };
  for (const auto& record : records) {
    const std::string stored = format_resume_record(record);
    // Values may hold "\r", yet the written text never does. The parser takes CRLF line ends and
    // refuses a raw CR inside a value, so an unescaped one would not read back.
    EXPECT_EQ(stored.find('\r'), std::string::npos);
    // The stored text is streamed with the failure so the offending line can be seen.
    EXPECT_EQ(parse_resume_record(stored), record) << stored;
  }
}

TEST(ResumeRecordTest, AnythingElseIsNoRecord) {
  const std::string good = "sonivo-part 1\nurl u\ntotal 5\nend\n";
  // Asserted first so each rejection below is measured against a parser that does take a minimal
  // record; one that refused everything would otherwise pass.
  ASSERT_TRUE(parse_resume_record(good).has_value());
  // CRLF line ends are accepted as well as LF.
  EXPECT_TRUE(parse_resume_record("sonivo-part 1\r\nurl u\r\ntotal 5\r\nend\r\n").has_value());
  // Each entry breaks one rule of a valid record: the version, a final line feed, the end line or
  // nothing after it, required and unique keys, unknown keys, plain decimal numbers no larger than
  // 2^53 (the part time up to int64), complete non-NUL percent escapes, no raw control bytes or
  // DEL inside a value, a value for url, a part of two numbers split by one space, and a length
  // limit of MAX_RESUME_RECORD_SIZE, passed either after the end line or inside a value.
  const std::string broken[] = {
      "",
      "sonivo-part 1\n",
      "sonivo-part 2\nurl u\ntotal 5\nend\n",        // another version
      "sonivo-part 1\nurl u\ntotal 5\nend",          // cut short
      "sonivo-part 1\nurl u\ntotal 5\n",             // no end
      "sonivo-part 1\nurl u\ntotal 5\nend\nmore\n",  // something after the end
      "sonivo-part 1\nurl u\nend\n",                 // no total
      "sonivo-part 1\ntotal 5\nend\n",               // no url
      "sonivo-part 1\nurl u\nurl v\ntotal 5\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\netag a\netag a\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\nsize 9\nend\n",
      "sonivo-part 1\nurl u\ntotal\nend\n",
      "sonivo-part 1\nurl u\ntotal -5\nend\n",
      "sonivo-part 1\nurl u\ntotal 5x\nend\n",
      "sonivo-part 1\nurl u\ntotal \nend\n",
      "sonivo-part 1\nurl u\ntotal 9007199254740993\nend\n",  // beyond 2^53
      "sonivo-part 1\nurl u\ntotal 99999999999999999999999\nend\n",
      "sonivo-part 1\nurl u%\ntotal 5\nend\n",
      "sonivo-part 1\nurl u%4\ntotal 5\nend\n",
      "sonivo-part 1\nurl u%zz\ntotal 5\nend\n",
      "sonivo-part 1\nurl u%00\ntotal 5\nend\n",
      std::string("sonivo-part 1\nurl u") + '\0' + "v\ntotal 5\nend\n",
      "sonivo-part 1\nurl u\tv\ntotal 5\nend\n",  // a raw control byte
      "sonivo-part 1\nurl u\rv\ntotal 5\nend\n",
      "sonivo-part 1\nurl u\x7fv\ntotal 5\nend\n",  // DEL is written escaped
      "sonivo-part 1\nurl\ntotal 5\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\npart 5\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\npart 5 x\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\npart -1 5\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\npart 5  5\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\npart 5 9223372036854775808\nend\n",  // beyond int64
      "sonivo-part 1\nurl u\ntotal 5\npart 9007199254740993 1\nend\n",
      "sonivo-part 1\nurl u\ntotal 5\npart 1 1\npart 1 1\nend\n",
      good + std::string(MAX_RESUME_RECORD_SIZE, 'x'),
      "sonivo-part 1\nurl " + std::string(MAX_RESUME_RECORD_SIZE, 'u') + "\ntotal 5\nend\n",
  };
  for (const std::string& stored : broken) {
    // Only the first 200 bytes are printed, because the last two inputs are longer than
    // MAX_RESUME_RECORD_SIZE.
    EXPECT_FALSE(parse_resume_record(stored).has_value()) << stored.substr(0, 200);
  }
}

// Checks compare_resume_record, which sets a stored record against the one built from the server's
// current answer.
TEST(ResumeRecordTest, ComparesWithWhatTheServerSays) {
  const Text url("http://h/a.mp3");
  const Text moved("http://h/a.mp3?sig=2");
  struct Case {
    ResumeRecord stored;
    ResumeRecord now;
    RecordMatch match;
  };
  // By these rows, a total differing while both are nonzero contradicts even when the url also
  // differs or the ETag agrees, and an ETag or Last-Modified present on both sides contradicts
  // when it differs. Confirmation needs the same url, the same total (0 on both counts), and a
  // validator present on both sides that agrees. Everything else stays Unconfirmed: another url
  // alone, no validators, validators held by only one side, or a total of 0 on one side only.
  const Case cases[] = {
      {.stored = {url, 100, Text("e"), Text()},
       .now = {url, 100, Text("e"), Text()},
       .match = RecordMatch::Confirmed},
      {.stored = {url, 100, Text(), Text(DATE)},
       .now = {url, 100, Text("e"), Text(DATE)},
       .match = RecordMatch::Confirmed},
      {.stored = {url, 0, Text("e"), Text()},
       .now = {url, 0, Text("e"), Text()},
       .match = RecordMatch::Confirmed},
      {.stored = {url, 100, Text("e"), Text()},
       .now = {url, 100, Text("f"), Text()},
       .match = RecordMatch::Contradicted},
      {.stored = {url, 100, Text(), Text(DATE)},
       .now = {url, 100, Text(), Text("x")},
       .match = RecordMatch::Contradicted},
      {.stored = {url, 100, Text(), Text()},
       .now = {url, 101, Text(), Text()},
       .match = RecordMatch::Contradicted},
      {.stored = {url, 100, Text("e"), Text()},
       .now = {moved, 101, Text("e"), Text()},
       .match = RecordMatch::Contradicted},
      {.stored = {url, 100, Text("e"), Text()},
       .now = {moved, 100, Text("e"), Text()},
       .match = RecordMatch::Unconfirmed},
      {.stored = {url, 100, Text(), Text()},
       .now = {url, 100, Text(), Text()},
       .match = RecordMatch::Unconfirmed},
      {.stored = {url, 100, Text("e"), Text()},
       .now = {url, 100, Text(), Text(DATE)},
       .match = RecordMatch::Unconfirmed},
      {.stored = {url, 0, Text("e"), Text()},
       .now = {url, 100, Text("e"), Text()},
       .match = RecordMatch::Unconfirmed},
      {.stored = {url, 100, Text("e"), Text()},
       .now = {url, 0, Text("e"), Text()},
       .match = RecordMatch::Unconfirmed},
  };
  for (const auto& c : cases) {
    // The rows carry no names, so the trace shows both records of a failing row.
    SCOPED_TRACE(::testing::PrintToString(c.stored) + " / " + ::testing::PrintToString(c.now));
    EXPECT_EQ(compare_resume_record(c.stored, c.now), c.match);
  }
}

// judge_part's rules, one row each. The server's content is URL, 100 bytes, ETag "e"; a
// record of it left a file of 40 bytes at time 7.
const Text URL("http://h/a.mp3");
// Only the url differs from URL, to try a record of another address.
const Text OTHER_URL("http://h/b.mp3");
const ResumeRecord CONTENT{URL, 100, Text("e"), Text()};
// A total of 0 stands for content whose length the server did not give.
const ResumeRecord CONTENT_NO_TOTAL{URL, 0, Text("e"), Text()};
// What the record says it left: a file of 40 bytes, modified at time 7.
const PartState LEFT{40, 7};
// Matches LEFT in length and time and is not yet known, so a row that keeps this default has a
// file untouched since the record was written.
constexpr FoundFile AS_LEFT{.length = 40, .modified_ns = 7};
// A value-initialized decision, the step the printer names Continue.
constexpr PartDecision CONTINUE{};
constexpr PartDecision COMPARE_TAIL{.step = PartDecision::Step::CompareTail};
// Only End decisions carry an outcome in these rows; this helper is the one place that sets it.
constexpr PartDecision ends_with(RunOutcome outcome) {
  return PartDecision{.step = PartDecision::Step::End, .outcome = outcome};
}
// Rows state only what they vary. An empty etag or last-modified string becomes an empty Text,
// which means the record has no such validator, and the part defaults to LEFT.
ResumeRecord record(const Text& url, int64_t total, const char* etag,
                    std::optional<PartState> part = LEFT, const char* last_modified = "") {
  return ResumeRecord{url, total, Text(etag), Text(last_modified), part};
}

// record defaults to none and file to AS_LEFT, while server and decision are given by every row.
// what is the row's description.
struct PartCase {
  const char* what;
  std::optional<ResumeRecord> record = std::nullopt;
  FoundFile file = AS_LEFT;
  ServerFacts server;
  PartDecision decision;
};

// gtest prints the parameter with this, so a failing row shows its description instead of raw
// bytes.
void PrintTo(const PartCase& c, std::ostream* out) {
  *out << c.what;
}

class JudgePart : public ::testing::TestWithParam<PartCase> {};

TEST_P(JudgePart, DecidesWhetherTheFileIsThePart) {
  const PartCase& c = GetParam();
  // judge_part receives the optional record, the file as found, and the server's answer, and must
  // return the whole decision, step and outcome alike.
  EXPECT_EQ(judge_part(c.record, c.file, c.server), c.decision);
}

// A 206 answer for CONTENT with the tail left at its default, for rows where no tail comparison
// has been made yet.
const ServerFacts RANGE{.answer = PartAnswer::Range, .content = CONTENT};
// The same 206 answer after a tail comparison ended with the given result.
ServerFacts range_with_tail(TailMatch tail) {
  return ServerFacts{.answer = PartAnswer::Range, .content = CONTENT, .tail = tail};
}
// The answer the row comments call a 416: the file asked past the end and nothing is left to send.
const ServerFacts REFUSED{.answer = PartAnswer::NothingLeft, .content = CONTENT};
const ServerFacts REFUSED_NO_TOTAL{.answer = PartAnswer::NothingLeft, .content = CONTENT_NO_TOTAL};
// A file exactly as long as the 100-byte content, modified at time 7.
constexpr FoundFile WHOLE{.length = 100, .modified_ns = 7};

// After a 206, bytes already known always continue. A confirming record continues only when the
// file still has the length and time it recorded; otherwise the tail is compared. A contradiction
// ends with ContentChanged for the same url and FileInTheWay for another url, and it outweighs a
// matching tail. After a 416 no tail is compared: a file as long as the total continues unless a
// record contradicts it, and a longer file is in the way. Without a total, only a same-url record
// whose total is 100 or 0 lets it continue; otherwise the result is FileUnverified.
INSTANTIATE_TEST_SUITE_P(
    ResumeTrust, JudgePart,
    ::testing::Values(
        // The first 206 to the file.
        PartCase{.what = "bytes known already, whatever the record says",
                 .record = record(URL, 99, "old"),
                 .file = {.length = 40, .modified_ns = 3, .known = true},
                 .server = RANGE,
                 .decision = CONTINUE},
        PartCase{
            .what = "no record: the tail is compared", .server = RANGE, .decision = COMPARE_TAIL},
        PartCase{.what = "record confirms a file as it left it",
                 .record = record(URL, 100, "e"),
                 .server = RANGE,
                 .decision = CONTINUE},
        PartCase{.what = "record confirms by Last-Modified",
                 .record = record(URL, 100, "", LEFT, DATE),
                 .server = {.content = {URL, 100, Text(), Text(DATE)}},
                 .decision = CONTINUE},
        PartCase{.what = "record confirms, file cut since",
                 .record = record(URL, 100, "e"),
                 .file = {.length = 39, .modified_ns = 7},
                 .server = RANGE,
                 .decision = COMPARE_TAIL},
        PartCase{.what = "record confirms, file replaced within the same clock tick",
                 .record = record(URL, 100, "e"),
                 .file = {.length = 41, .modified_ns = 7},
                 .server = RANGE,
                 .decision = COMPARE_TAIL},
        PartCase{.what = "record confirms, file touched since",
                 .record = record(URL, 100, "e"),
                 .file = {.length = 40, .modified_ns = 8},
                 .server = RANGE,
                 .decision = COMPARE_TAIL},
        PartCase{.what = "record of a run that never said how it left the file",
                 .record = record(URL, 100, "e", std::nullopt),
                 .server = RANGE,
                 .decision = COMPARE_TAIL},
        PartCase{.what = "record without validators",
                 .record = record(URL, 100, ""),
                 .server = RANGE,
                 .decision = COMPARE_TAIL},
        PartCase{.what = "record of another address, same validators",
                 .record = record(OTHER_URL, 100, "e"),
                 .server = RANGE,
                 .decision = COMPARE_TAIL},
        PartCase{.what = "record of this address, another ETag",
                 .record = record(URL, 100, "old"),
                 .server = RANGE,
                 .decision = ends_with(RunOutcome::ContentChanged)},
        PartCase{.what = "record of this address, another Last-Modified",
                 .record = record(URL, 100, "", LEFT, "Mon, 04 May 2020 10:00:00 GMT"),
                 .server = {.content = {URL, 100, Text(), Text(DATE)}},
                 .decision = ends_with(RunOutcome::ContentChanged)},
        PartCase{.what = "record of this address, another total",
                 .record = record(URL, 120, ""),
                 .server = RANGE,
                 .decision = ends_with(RunOutcome::ContentChanged)},
        PartCase{.what = "record of another address and total",
                 .record = record(OTHER_URL, 120, ""),
                 .server = RANGE,
                 .decision = ends_with(RunOutcome::FileInTheWay)},
        PartCase{.what = "a contradiction outweighs a tail that matched",
                 .record = record(URL, 100, "old"),
                 .server = range_with_tail(TailMatch::Same),
                 .decision = ends_with(RunOutcome::ContentChanged)},
        PartCase{.what = "tail the same",
                 .server = range_with_tail(TailMatch::Same),
                 .decision = CONTINUE},
        PartCase{.what = "tail of other bytes",
                 .server = range_with_tail(TailMatch::Other),
                 .decision = ends_with(RunOutcome::FileInTheWay)},
        PartCase{.what = "tail cannot tell",
                 .server = range_with_tail(TailMatch::CannotTell),
                 .decision = ends_with(RunOutcome::FileUnverified)},
        PartCase{.what = "tail answered for another version",
                 .server = range_with_tail(TailMatch::Changed),
                 .decision = ends_with(RunOutcome::ContentChanged)},
        PartCase{.what = "unconfirming record, tail the same",
                 .record = record(URL, 100, "", std::nullopt),
                 .server = range_with_tail(TailMatch::Same),
                 .decision = CONTINUE},
        // A 416 to the file: never a tail comparison.
        PartCase{.what = "416, bytes known already",
                 .file = {.length = 100, .modified_ns = 7, .known = true},
                 .server = REFUSED,
                 .decision = CONTINUE},
        PartCase{.what = "416, as long as the content, no record",
                 .file = WHOLE,
                 .server = REFUSED,
                 .decision = CONTINUE},
        PartCase{.what = "416, as long as the content, record of it",
                 .record = record(URL, 100, "e", std::nullopt),
                 .file = WHOLE,
                 .server = REFUSED,
                 .decision = CONTINUE},
        PartCase{.what = "416, one byte longer than the content",
                 .file = {.length = 101, .modified_ns = 7},
                 .server = REFUSED,
                 .decision = ends_with(RunOutcome::FileInTheWay)},
        PartCase{.what = "416, longer than the content, record confirms",
                 .record = record(URL, 100, "e", PartState{101, 7}),
                 .file = {.length = 101, .modified_ns = 7},
                 .server = REFUSED,
                 .decision = ends_with(RunOutcome::FileInTheWay)},
        PartCase{.what = "416, as long, record of another version",
                 .record = record(URL, 100, "old"),
                 .file = WHOLE,
                 .server = REFUSED,
                 .decision = ends_with(RunOutcome::ContentChanged)},
        PartCase{.what = "416, as long, record of another content",
                 .record = record(OTHER_URL, 120, ""),
                 .file = WHOLE,
                 .server = REFUSED,
                 .decision = ends_with(RunOutcome::FileInTheWay)},
        PartCase{.what = "416 without a total, no record",
                 .file = WHOLE,
                 .server = REFUSED_NO_TOTAL,
                 .decision = ends_with(RunOutcome::FileUnverified)},
        PartCase{.what = "416 without a total, record of this address and length",
                 .record = record(URL, 100, "", std::nullopt),
                 .file = WHOLE,
                 .server = REFUSED_NO_TOTAL,
                 .decision = CONTINUE},
        PartCase{.what = "416 without a total, record of this address without a total",
                 .record = record(URL, 0, "", std::nullopt),
                 .file = WHOLE,
                 .server = REFUSED_NO_TOTAL,
                 .decision = CONTINUE},
        PartCase{.what = "416 without a total, record of another length",
                 .record = record(URL, 120, "", std::nullopt),
                 .file = WHOLE,
                 .server = REFUSED_NO_TOTAL,
                 .decision = ends_with(RunOutcome::FileUnverified)},
        PartCase{.what = "416 without a total, record of another address",
                 .record = record(OTHER_URL, 100, "", std::nullopt),
                 .file = WHOLE,
                 .server = REFUSED_NO_TOTAL,
                 .decision = ends_with(RunOutcome::FileUnverified)},
        PartCase{.what = "416 without a total, record of another version",
                 .record = record(URL, 100, "old", std::nullopt),
                 .file = WHOLE,
                 .server = REFUSED_NO_TOTAL,
                 .decision = ends_with(RunOutcome::FileUnverified)}),
    testing::NamedByWhat());

}  // namespace
}  // namespace sonivo
