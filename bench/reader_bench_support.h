// What the reader benchmarks share: a problem record with its parse object, and a
// listing of the lines read that goes nowhere while they run.
#pragma once
#include <cstdio>
#include <memory>

#include "baselib/runtime/threadrec.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"

inline std::unique_ptr<pderec> new_record() {
  auto rec = std::make_unique<pderec>(nullptr, bstring("bench"), bstring("/tmp/"), 1, false);
  rec->parser = new parse_pde(rec.get());
  return rec;
}

class quiet_listing {
 public:
  quiet_listing() : record_(thread_record()), old_(record_->out), sink_(std::fopen("/dev/null", "w")) {
    record_->out = sink_;
  }
  ~quiet_listing() {
    record_->out = old_;
    std::fclose(sink_);
  }
  quiet_listing(const quiet_listing&) = delete;
  quiet_listing& operator=(const quiet_listing&) = delete;

 private:
  threadrec* record_;
  FILE* old_;
  FILE* sink_;
};
