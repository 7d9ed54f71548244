#pragma once
// How a run of the downloader ends. Its texts are in StatusTexts.h; the run's result
// follows from the outcome, never from comparing texts: a server's reason phrase may read
// like one of the program's own.

#include <cstdint>

namespace sonivo {

enum class RunOutcome : uint8_t {
  NotInitialized,      // `run` before a successful `init`
  AlreadyDownloading,  // `run` while a run is busy
  FileCannotOpen,      // the target file cannot be opened
  NameTooLong,         // the target's name (or its whole path) is too long for the file system
  Transferring,        // the transfer has begun and has not ended yet; a cancel seen after
                       // a complete range ends the run with it
  TimedOut,            // an answer did not complete within the time-out
  Cancelled,           // a cancel was seen while waiting for an answer
  ServerRefused,       // a status of 300 or more (but 416): its text is the answer's reason phrase
  ResumeNotSupported,  // a status below 300 and not 206: the server ignored the range
  LengthUnknown,       // a 206 without Content-Range
  RangeMismatch,       // a Content-Range that starts elsewhere, ends before it starts or
                       // beyond the total, or a 416 that refuses a range inside the content
  BodyLengthMismatch,  // a 206 whose body is not as long as its Content-Range states
  ContentChanged,      // another total or validator than before: the file on the server was
                       // replaced, and its bytes cannot continue the ones already written
  FileWriteFailed,     // appending failed (a full disk, for instance), or the resume record
                       // could neither be written nor cleared away
  FileInTheWay,        // the file under the chosen name holds bytes that are not a part of
                       // this content (another sound, a file of unknown origin, an older
                       // version, a file longer than the content); it is left as it was
  FileUnverified,      // it holds bytes, and the server's answers cannot show whether they
                       // are a part of this content; it is left as it was
  Complete,            // the end of the content was reached
};

}  // namespace sonivo
