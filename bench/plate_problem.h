// Benchmark helper: a plate script read, gridded and analysed in process in a folder of
// its own, then solved (or left for the caller to give its field), with the run's
// console output sent to /dev/null.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisfun.h"
#include "engine/plot/exporter.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"

struct plate_problem {
  plate_problem(const char* folder_name, const char* script, bool solve) {
    folder = std::filesystem::temp_directory_path() / folder_name;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench.pde").string();
    std::ofstream(path) << script;
    basisfun::node_coords();
    threadrec* t = thread_record();
    FILE* keep = t->out;
    t->out = std::fopen("/dev/null", "w");
    rec = std::make_unique<pderec>(nullptr, bstring("bench"), bstring((folder.string() + "/").c_str()), 1, true);
    pderec* p = rec.get();
    p->parser = new parse_pde(p);
    control::build_header(p);
    control::preset(p);
    control::parse_file(p, path.c_str());
    control::error_limits(p);
    control::aliases(p);
    control::do_gridgen(p);
    control::do_analyze(p);
    if (solve) control::do_runjob(p);
    std::fclose(t->out);
    t->out = keep;
  }
  ~plate_problem() {
    exporter::close_exports(rec.get());
    rec.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  plate_problem(const plate_problem&) = delete;
  plate_problem& operator=(const plate_problem&) = delete;

  std::filesystem::path folder;
  std::unique_ptr<pderec> rec;
};
