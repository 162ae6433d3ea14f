// Redirects the calling thread's log streams into a temporary file for inspection.
#pragma once
#include <cstdio>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "support/capture_file.h"

// Saves the thread record's out and err, points both at one temporary file, and puts them back on
// destruction, so nested captures must end in reverse order.
class CaptureLog {
 public:
  CaptureLog() : rec_(thread_record()), old_out_(rec_->out), old_err_(rec_->err) {
    rec_->out = file_.get();
    rec_->err = file_.get();
  }
  // The streams are restored before file_ closes.
  ~CaptureLog() {
    rec_->out = old_out_;
    rec_->err = old_err_;
  }
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  std::string text() const { return file_.text(); }

 private:
  threadrec* rec_;
  FILE* old_out_;
  FILE* old_err_;
  CaptureFile file_;
};
