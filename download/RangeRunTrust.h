#pragma once
// Whether the bytes a file already holds when a run begins may be continued.
//
// A file's length alone says nothing about whose bytes it holds: another sound saved
// under the same name, a file of unknown origin, or the older version of a file the
// server has since replaced. So a run continues such bytes only when they are known to be
// a part of this content, and otherwise ends before anything is appended, leaving the
// file exactly as it was and saying what is wrong:
//
// - The record beside the file (ResumeRecordFile.h) vouches for them when its address and
//   total are the ones of the run's first answer, a validator (ETag, Last-Modified) both
//   carry is the same, and the file is as the last run left it (same length and
//   modification time: not cut or replaced since). A total or validator that differs
//   shows a changed or another content.
// - Without such a confirmation (no record: a download begun before records existed, or a
//   file from elsewhere; a server that sends no validators; an address that changed, as
//   signed audio addresses do), the run asks once more for the last bytes the file holds,
//   up to one range, and continues only when the server's bytes there are the same. When
//   that answer is not that exact range of the same content, the run cannot tell, and
//   does not continue.
// - A 416 says that nothing is left to send. For bytes the run found in the file it means
//   "complete" only when the stated total is the file's length and no record contradicts
//   it; a file longer than the content is never complete.
//
// Validators are not sent as If-Range: a changed file would then come back whole as a 200
// (up to megabytes for nothing), where comparing the validators of the ranged answer
// tells the same at the cost of one range.
//
// `judge_part` alone applies these rules, for the first 206 and for a 416 alike. It asks
// nothing of the server: the run (RangeRunTrust.cpp) gathers what it decides on, makes
// the tail comparison when the decision asks for it, and asks again with its result.

#include <cstdint>
#include <optional>

#include "download/ResumeRecord.h"
#include "download/RunOutcome.h"

namespace sonivo {

// The file under the target's name as the run found it.
struct FoundFile {
  int64_t length = 0;        // when the run began
  int64_t modified_ns = -1;  // its modification time then
  // Its bytes are this content's already: the file was empty, or this run has trusted them.
  bool known = false;
};

// The answer that meets the bytes found in the file.
enum class PartAnswer : uint8_t {
  Range,        // a 206, whose body would be appended to them
  NothingLeft,  // a 416: nothing is left to send from the range asked for
};

// How the server's last bytes of the file's length, asked for once, compared with the file.
enum class TailMatch : uint8_t {
  Same,        // the very bytes the file holds there
  Other,       // as many bytes, other ones: another content's
  CannotTell,  // not that exact range, a body of another length, or the file unreadable
  Changed,     // the answer stated another total or validator than the run's answers before
};

// What the server says: the answer, what the run's answers stated of the content, and the
// tail comparison's result once the run has made one.
struct ServerFacts {
  PartAnswer answer = PartAnswer::Range;
  ResumeRecord content;  // address, total (0: not stated), ETag, Last-Modified; no part
  std::optional<TailMatch> tail = std::nullopt;
};

struct PartDecision {
  enum class Step : uint8_t {
    Continue,     // the bytes are this content's: append the range, or a 416 means complete
    CompareTail,  // ask for the file's last bytes (never for a 416), then judge again
    End,          // end the run with `outcome`; the file and its record stay as they are
  };
  Step step = Step::Continue;
  RunOutcome outcome = RunOutcome::Transferring;  // for End

  bool operator==(const PartDecision&) const = default;
};

// Whether `file` is the part of the server's content that the run takes it for, given the
// record found beside it (none when there was none or it was not ours). For a 416 the run
// has already refused one that falls inside the content (RangeMismatch).
PartDecision judge_part(const std::optional<ResumeRecord>& record, const FoundFile& file,
                        const ServerFacts& server);

}  // namespace sonivo
