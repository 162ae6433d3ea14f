// BATCH scripts: the list of scripts to run, each found beside the BATCH script or
// from the working folder, and the delay between runs.
#include <dirent.h>
#include <strings.h>

#include <cstdio>

#include "baselib/runtime/program.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdbatch.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/truncate.h"
#include "engine/record/pdeowner.h"
#include "engine/record/run_settings.h"

using namespace rdsupport;

namespace {

// What BATCH writes lives on the run thread; a run without one cannot start a list.
run_settings& thread_settings(parse_pde& p) {
  run_settings* s = p.problem->owner ? p.problem->owner->settings() : nullptr;
  if (!s) Thrower::internal_error("NO RUN THREAD FOR BATCH");
  return *s;
}

// A folder, a pipe or a device of the name is refused at the name: opened to be
// checked, a pipe waited for a writer for ever.
bool readable(const bstring& path, const textlocator& where) {
  if (const char* fault = not_a_text_file(path.c_str()))
    Thrower::parse_error(where, format_text("Batch File %s\n%s", fault, path.c_str()).c_str());
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The file of the folder whose name equals `name` but for letter case.
bool find_any_case(const bstring& folder, const bstring& name, bstring& found, const textlocator& where) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool hit = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    found.assign(folder);
    found.append(e->d_name);
    hit = readable(found, where);
    if (hit) break;
  }
  closedir(d);
  return hit;
}

// The entry becomes the path of the script it names, or "Missing File: %s".
void check_entry(parse_pde& p, bstring& entry, const textlocator& where) {
  bstring dir, base, ext;
  split_path(entry.c_str(), dir, base, ext, '/');
  const char* script_ext = script_extension.empty() ? ".pde" : script_extension.c_str();
  bstring candidate(dir);
  candidate.append(base);
  candidate.append(script_ext);
  bstring in_folder(p.batch_folder);
  in_folder.append(candidate);
  bstring file_name(base);
  file_name.append(script_ext);
  bstring folder_dir(p.batch_folder);
  folder_dir.append(dir);
  bstring found;
  // A plain word comes upper-cased: where the exact name is missing, the name is
  // matched in its folder without regard to case.
  if (readable(in_folder, where)) found.assign(in_folder);
  else if (readable(candidate, where)) found.assign(candidate);
  else if (!find_any_case(folder_dir, file_name, found, where) && !find_any_case(dir, file_name, found, where))
    Thrower::parse_error(where, format_text("Missing File: %s", candidate.c_str()).c_str());
  entry.assign(found);
}

void check_last(parse_pde& p, const textlocator& where) {
  bstringvector& list = thread_settings(p).batch_list;
  check_entry(p, list[list.length()], where);
}

}  // namespace

namespace rdbatch {

void batchlist1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdbatch::batchlist1");
  run_settings& s = thread_settings(p);
  s.batch_list.resize(0);
  s.delay = 1;
  if (s.batch_child || p.problem->batch) fail(v[0], "A BATCH list may not reference another Batch file");
  p.batch_folder.assign(p.problem->folder);
  s.batch_stop = 0;
}

void batchname(parse_pde& p, parsevalue* v, int) {
  TRACE("rdbatch::batchname");
  bstring name;
  if (v[0].symbol == pdesym::identifier && v[0].entry) name.assign(v[0].entry->name);
  else name.assign(v[0].text);
  for (int i = 0; i < name.length(); ++i)
    if (name[i] == '\\') name[i] = '/';
  thread_settings(p).batch_list.append(name);
}

void batcheck1(parse_pde& p, parsevalue* v, int) { check_last(p, v[1].loc); }
void batcheck2(parse_pde& p, parsevalue* v, int) { check_last(p, v[2].loc); }

void batchdelay(parse_pde& p, parsevalue* v, int) {
  TRACE("rdbatch::batchdelay");
  thread_settings(p).delay = rdexpr::truncate_to<int32_t>(rdexpr::constize(p, v[2]));
}

void batch(parse_pde& p, parsevalue* v, int) {
  run_settings& s = thread_settings(p);
  // A list of nothing would end the run at once without a word, as if it had run.
  if (s.batch_list.length() == 0) fail(v[0], "The BATCH list names no script to run");
  s.batch_flag = 1;
}

}  // namespace rdbatch
