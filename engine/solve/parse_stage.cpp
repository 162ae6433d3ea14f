// The parse stage: one function the solver thread calls to read a script.
#include "engine/solve/parse_stage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/runtime/config.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"

namespace control {

int parse_file(pderec* problem, const char* path) {
  TRACE("control::parse_file");
  if (!problem->parser) problem->parser = new parse_pde(problem);
  parse_pde& p = *problem->parser;
  errno = 0;
  // A folder, a pipe or a device named as the script is no text to read: it would be
  // told as an include file's fault at no place, or a pipe would wait for a writer.
  const char* no_text = path ? not_a_text_file(path) : nullptr;
  if (no_text || !p.initialize(path)) {
    const int error = errno;
    std::string text = std::string("Can't Open File: ") + (path ? path : "");
    if (no_text) text += std::string("\nThe file ") + no_text;
    if (!problem->batch && !option_silent) {
      frontend().warningmsg("ERROR", text.c_str());
      return kStateCantOpen;
    }
    // With no box to show it in, the log and the console say it, with the reason (out of
    // open files, say): the run would otherwise end without a word.
    std::string said = "***** " + text + "\n";
    if (error && !no_text) said += std::string(std::strerror(error)) + "\n";
    pdedat::log_message(problem, said.c_str(), nullptr);
    std::fputs(said.c_str(), stdout);
    std::fflush(stdout);
    return kStateCantOpen;
  }
  // The SELECT defaults; they also empty the scopes.
  preset(problem);
  p.reset_state();
  p.current_domain = problem->domain;
  p.forms = problem->formulas;
  p.disable_name("LAMBDA");
  p.disable_name("MODE");
  p.disable_name("CELL_SIZE");
  problem->scopes.nest();
  p.files.reset(thread_out());
  p.lexer.attach(p.files.file, thread_out());
  p.text_prelude(program_settings.prelude, program_settings.overlong_prelude.size());
  p.require_end = 1;
  try {
    p.parse();
  } catch (...) {
    // An error leaves the values of the unfinished statement on the stack.
    p.values.free_trees();
    throw;
  }
  return kStateGridGen;
}

}  // namespace control
