#pragma once
// The values that live for one run of RangeDownloader::run, and the run's steps. Private
// to the downloader: RangeRun.cpp holds the loop, RangeRunTrust.cpp the steps that ask
// judge_part (RangeRunTrust.h) about the bytes a file already held when the run began.

#include <cstdint>
#include <optional>
#include <variant>

#include "download/ContentRange.h"
#include "download/RangeDownloader.h"
#include "download/RangeRunTrust.h"
#include "download/ResumeRecord.h"
#include "download/StatusTexts.h"
#include "platform/files/Files.h"
#include "platform/xmlhttp/ServerXmlHttp.h"
#include "text/Text.h"

namespace sonivo {

class RangeDownloader::Run {
 public:
  explicit Run(RangeDownloader& downloader) : d_(downloader) {}
  bool execute();

 private:
  enum class Wait { Answered, TimedOut, Cancelled };
  enum class Next { NextRange, End };

  // The loop (RangeRun.cpp).
  bool end_before_transfer(RunOutcome outcome);
  // The one place a step's outcome becomes the run's: each step below gives the outcome
  // that ends the run, or none to go on.
  void conclude(RunOutcome outcome);
  void send_request(int64_t first, int64_t last);
  Wait wait_for_answer();
  RunOutcome stop_waiting(Wait wait);
  Next take_answer();
  std::optional<RunOutcome> take_range(const ContentRange& stated);
  bool keep_total(int64_t stated_total);
  void report_progress();
  bool end_reached() const;
  bool stop_requested() const { return d_.cancel_requested_ || !d_.initialized_; }
  bool total_known() const { return d_.total_length_ > 0; }
  bool end();

  // The bytes found in the file: the steps that ask judge_part (RangeRunTrust.h) and carry
  // out what it decides. Each gives the outcome that ends the run when the file is not to
  // be continued.
  bool keep_validators();
  ResumeRecord answer_facts() const;
  FoundFile found_file() const;
  std::optional<RunOutcome> trust_file();
  std::variant<TailMatch, RunOutcome> compare_tail();
  std::optional<RunOutcome> refusal_fault() const;
  std::optional<RunOutcome> save_record();
  void leave_record();

  RangeDownloader& d_;
  // How the run stands, and so whether it succeeds; conclude() writes each change to the
  // downloader's `outcome` and, as its text, to `status_text`.
  RunResult result_;
  // Held for the whole run, so that a `close` from inside a callback cannot take the
  // component away, nor the address and path the run works on.
  xmlhttp::ComponentRef http_;
  Text url_;
  Text target_;
  files::ExclusiveFile file_;

  int64_t range_start_ = 0;
  uint32_t send_tick_ = 0;
  int32_t http_status_ = 0;
  Text content_range_;
  int64_t range_end_ = 0;
  int32_t percent_ = 0;
  int32_t speed_ = 0;
  bool short_answer_ = false;  // the last 206 covered fewer bytes than asked

  int64_t started_at_ = 0;              // the file's length when the run began
  long long modified_at_start_ = -1;    // and its modification time
  bool bytes_trusted_ = false;          // what the file holds is known to be this content's
  std::optional<ResumeRecord> record_;  // the record found beside a file that held bytes
  bool record_saved_ = false;           // this run has written the record
  Text etag_;                           // validators of the first answers that carry them
  Text last_modified_;
};

}  // namespace sonivo
