// Redirects the calling thread's log streams into a temporary file for inspection.
#pragma once
#include <cstdio>
#include <string>

#include "baselib/runtime/threadrec.h"

class CaptureLog {
 public:
  CaptureLog() : rec_(thread_record()), file_(std::tmpfile()) {
    old_out_ = rec_->out;
    old_err_ = rec_->err;
    rec_->out = file_;
    rec_->err = file_;
  }
  ~CaptureLog() {
    rec_->out = old_out_;
    rec_->err = old_err_;
    std::fclose(file_);
  }
  std::string text() {
    std::fflush(file_);
    std::string s;
    long pos = std::ftell(file_);
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) s.append(buf, n);
    std::fseek(file_, pos, SEEK_SET);
    return s;
  }

 private:
  threadrec* rec_;
  FILE* file_;
  FILE* old_out_;
  FILE* old_err_;
};
