// The rules of RangeRunTrust.h, and the run's steps that gather what they decide on.

#include "download/RangeRunTrust.h"

#include <algorithm>
#include <variant>

#include "download/HttpStatus.h"
#include "download/RangeRun.h"
#include "download/ResumeRecordFile.h"
#include "text/Numbers.h"

namespace sonivo {
namespace {

PartDecision ends_with(RunOutcome outcome) {
  return PartDecision{.step = PartDecision::Step::End, .outcome = outcome};
}

// The record speaks for the bytes only as its run left them: a run killed before it could
// say so, or a file the user has since cut or replaced, gets its bytes compared.
bool record_describes(const ResumeRecord& record, const FoundFile& file) {
  return record.part && record.part->length == file.length &&
         record.part->modified_ns == file.modified_ns;
}

RecordMatch match_of(const std::optional<ResumeRecord>& record, const FoundFile& file,
                     const ResumeRecord& content) {
  if (!record) {
    return RecordMatch::Unconfirmed;
  }
  const RecordMatch match = compare_resume_record(*record, content);
  if (match == RecordMatch::Confirmed && !record_describes(*record, file)) {
    return RecordMatch::Unconfirmed;  // right content, but the file may hold other bytes
  }
  return match;
}

// A record that the server contradicts: under the same address, the file on the server
// has changed since these bytes were written; under another, they are another content.
PartDecision contradiction(const ResumeRecord& record, const ResumeRecord& content) {
  return ends_with(record.url == content.url ? RunOutcome::ContentChanged
                                             : RunOutcome::FileInTheWay);
}

PartDecision judge_range(const std::optional<ResumeRecord>& record, RecordMatch match,
                         const ServerFacts& server) {
  if (match == RecordMatch::Contradicted) {
    return contradiction(*record, server.content);
  }
  if (match == RecordMatch::Confirmed) {
    return PartDecision{};
  }
  if (!server.tail) {
    return PartDecision{.step = PartDecision::Step::CompareTail};
  }
  switch (*server.tail) {
    case TailMatch::Same:
      return PartDecision{};
    case TailMatch::Other:
      return ends_with(RunOutcome::FileInTheWay);
    case TailMatch::CannotTell:
      return ends_with(RunOutcome::FileUnverified);
    case TailMatch::Changed:
      return ends_with(RunOutcome::ContentChanged);
  }
  return ends_with(RunOutcome::FileUnverified);
}

PartDecision judge_refusal(const std::optional<ResumeRecord>& record, RecordMatch match,
                           const FoundFile& file, const ResumeRecord& content) {
  if (content.total_length > 0) {
    if (file.length > content.total_length) {
      return ends_with(RunOutcome::FileInTheWay);  // longer than the content
    }
    if (match == RecordMatch::Contradicted) {
      return contradiction(*record, content);
    }
    return PartDecision{};
  }
  // No total stated: only a record of this address, of no other length, vouches for it.
  const bool vouched = record && record->url == content.url && match != RecordMatch::Contradicted &&
                       (record->total_length == 0 || record->total_length == file.length);
  return vouched ? PartDecision{} : ends_with(RunOutcome::FileUnverified);
}

// The validator comes from the first answer that carries it; a later answer may leave it
// out but not state another.
bool keep_validator(const Text& stated, Text& kept) {
  if (stated.empty()) {
    return true;
  }
  if (kept.empty()) {
    kept = stated;
    return true;
  }
  return stated == kept;
}

}  // namespace

PartDecision judge_part(const std::optional<ResumeRecord>& record, const FoundFile& file,
                        const ServerFacts& server) {
  if (file.known) {
    return PartDecision{};
  }
  const RecordMatch match = match_of(record, file, server.content);
  if (server.answer == PartAnswer::NothingLeft) {
    return judge_refusal(record, match, file, server.content);
  }
  return judge_range(record, match, server);
}

bool RangeDownloader::Run::keep_validators() {
  return keep_validator(http_->getResponseHeader(Text("ETag")), etag_) &&
         keep_validator(http_->getResponseHeader(Text("Last-Modified")), last_modified_);
}

ResumeRecord RangeDownloader::Run::answer_facts() const {
  return ResumeRecord{url_, d_.total_length_, etag_, last_modified_};
}

FoundFile RangeDownloader::Run::found_file() const {
  return FoundFile{started_at_, modified_at_start_, bytes_trusted_};
}

std::optional<RunOutcome> RangeDownloader::Run::trust_file() {
  // The facts the first judgement saw are the ones the second sees: the comparison's own
  // answer is judged by its tail alone.
  ServerFacts facts{.answer = PartAnswer::Range, .content = answer_facts()};
  PartDecision decision = judge_part(record_, found_file(), facts);
  if (decision.step == PartDecision::Step::CompareTail) {
    const std::variant<TailMatch, RunOutcome> tail = compare_tail();
    if (const RunOutcome* unanswered = std::get_if<RunOutcome>(&tail)) {
      return *unanswered;
    }
    facts.tail = std::get<TailMatch>(tail);
    decision = judge_part(record_, found_file(), facts);
  }
  if (decision.step != PartDecision::Step::Continue) {
    return decision.outcome;
  }
  bytes_trusted_ = true;
  return std::nullopt;
}

// Asks for the file's last bytes, up to one range, and compares. A request that gets no
// answer to compare (a time-out, a cancel, a refusal) gives the outcome that ends the run.
std::variant<TailMatch, RunOutcome> RangeDownloader::Run::compare_tail() {
  const int64_t window = std::min<int64_t>(started_at_, d_.chunk_size_);
  const int64_t first = started_at_ - window;
  const std::optional<Bytes> on_disk = file_.read_at(first, static_cast<std::size_t>(window));
  if (!on_disk) {
    return TailMatch::CannotTell;
  }
  // The range's own send time stays the one its speed is measured from.
  const uint32_t range_tick = send_tick_;
  send_request(first, started_at_ - 1);
  const Wait wait = wait_for_answer();
  send_tick_ = range_tick;
  if (wait != Wait::Answered) {
    return stop_waiting(wait);
  }
  const int32_t status = to_int32(http_->status());
  if (status > 299 && status != HTTP_RANGE_NOT_SATISFIABLE) {
    return RunOutcome::ServerRefused;
  }
  const ContentRange stated = parse_content_range(http_->getResponseHeader(Text("Content-Range")));
  if (status != HTTP_PARTIAL_CONTENT || !stated.has_range || stated.start != first ||
      stated.end != started_at_ - 1) {
    return TailMatch::CannotTell;
  }
  if (!keep_total(stated.total) || !keep_validators()) {
    return TailMatch::Changed;
  }
  const Bytes served = http_->responseBody();
  if (served.size() != on_disk->size()) {
    return TailMatch::CannotTell;
  }
  return served == *on_disk ? TailMatch::Same : TailMatch::Other;
}

// Gives the outcome that ends the run when a 416 cannot mean "complete", else none.
std::optional<RunOutcome> RangeDownloader::Run::refusal_fault() const {
  if (total_known() && range_start_ < d_.total_length_) {
    return RunOutcome::RangeMismatch;  // it refuses a range inside the content
  }
  const PartDecision decision =
      judge_part(record_, found_file(),
                 ServerFacts{.answer = PartAnswer::NothingLeft, .content = answer_facts()});
  if (decision.step != PartDecision::Step::Continue) {
    return decision.outcome;
  }
  return std::nullopt;
}

// A run that wrote into the file and ends before it is complete says how it left it.
void RangeDownloader::Run::leave_record() {
  ResumeRecord record = answer_facts();
  record.part = PartState{file_.length(), file_.modified_ns()};
  save_resume_record(target_, record);
}

// Written before the run's first append, so that whatever the file then holds is known
// by a later run to be this content's.
std::optional<RunOutcome> RangeDownloader::Run::save_record() {
  if (!save_resume_record(target_, answer_facts())) {
    return RunOutcome::FileWriteFailed;
  }
  record_saved_ = true;
  return std::nullopt;
}

}  // namespace sonivo
