// The settings record, and reading and writing the settings file.
#include "baselib/runtime/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/parse_config.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/unfinished_files.h"

configrec program_settings;

configrec::configrec() = default;

// The strings release themselves.
configrec::~configrec() = default;

namespace {

// A text as the reader takes it back: in double quotes, or in apostrophes when it
// holds a double quote. A text holding both quotes or a control character has no
// such form; its chapter is left out rather than written so that it cannot be read.
std::optional<std::string> quoted(const std::string& text) {
  bool dq = false, sq = false;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32) return std::nullopt;
    dq |= c == '"';
    sq |= c == '\'';
  }
  if (dq && sq) return std::nullopt;
  char q = dq ? '\'' : '"';
  return q + text + q;
}
std::optional<std::string> quoted(const bstring& text) {
  return quoted(std::string(text.c_str(), static_cast<size_t>(text.length())));
}

// What the record would write, the same bytes as the file gets.
std::string written_form(const configrec& r);

void take_font(bstring& name, int32_t* values,
               void (Frontend::*get)(std::string&, int&, int&, int&)) {
  std::string family;
  int size = 0, weight = 0, italic = 0;
  (frontend().*get)(family, size, weight, italic);
  name = family.c_str();
  values[0] = size;
  values[1] = weight;
  values[2] = italic;
}

void write_font(FILE* f, const char* chapter, const bstring& name, const int32_t* v) {
  if (auto q = quoted(name)) std::fprintf(f, "[%s] %d %d %d %s\n", chapter, v[0], v[1], v[2], q->c_str());
}

template <class text_type>
void write_text(FILE* f, const char* chapter, const text_type& text) {
  if (auto q = quoted(text)) std::fprintf(f, "[%s] %s\n", chapter, q->c_str());
}

void write_chapters(FILE* f, const configrec& r) {
  if (r.eula_accepted) std::fputs("[EULA]\n", f);
  if (r.finish_notice_shown) std::fputs("[FINISH]\n", f);
  if (r.scalar_notice_shown) std::fputs("[SCALAR]\n", f);
  write_font(f, "STATUSFONT", r.status_font_name, r.status_font);
  write_font(f, "EDITFONT", r.edit_font_name, r.edit_font);
  if (r.edit_colors_set) {
    std::fputs("[EDITCOLORS]\n", f);
    for (const auto& c : r.edit_colors) std::fprintf(f, "  %d %d %d\n", c[0], c[1], c[2]);
  }
  std::fprintf(f, "[THREADS] %d\n", r.threads);
  std::fprintf(f, "[WINDOW] %d %d %d %d\n", r.window[0], r.window[1], r.window[2], r.window[3]);
  write_text(f, "DIR", r.directory);
  if (!r.overlong_prelude.empty())
    write_text(f, "PRESETS", r.overlong_prelude);
  else if (!r.prelude.empty())
    write_text(f, "PRESETS", r.prelude);
}

std::string written_form(const configrec& r) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (!f) throw std::bad_alloc();
  write_chapters(f, r);
  std::fclose(f);
  std::string form(text ? text : "", size);
  std::free(text);
  return form;
}

void take_gui_fonts(configrec& r) {
  if (!frontend().has_fonts()) return;
  take_font(r.status_font_name, r.status_font, &Frontend::get_statusfont);
  take_font(r.edit_font_name, r.edit_font, &Frontend::get_editfont);
}

// Written beside the file and renamed over it, so that a failed write never
// leaves a partial file to be discarded at the next start. The rename goes onto
// a link's target, not the link, and the new file takes the old one's mode; a
// file the user may not write is left alone, and a device or a pipe is written
// in place.
bool write_file(const configrec& r) {
  std::string target = replaced_file::link_target(r.path.c_str());
  if (target.empty()) return false;
  struct stat old;
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  const auto write_out = [&r](FILE* f) {
    write_chapters(f, r);
    const bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
  };
  if (!replaced_file::by_rename(target)) {
    FILE* f = std::fopen(target.c_str(), "w");
    return f && write_out(f);
  }
  // Two programs closing at once (two consoles, or the GUI and a console) each write
  // their own temporary; the last one renamed is the file, whole.
  std::string temp;
  int fd = replaced_file::make_temporary(target, temp);
  if (fd < 0) return false;
  if (exists) fchmod(fd, old.st_mode & 07777);
  FILE* f = fdopen(fd, "w");
  bool ok = f != nullptr;
  if (f)
    ok = write_out(f);
  else
    close(fd);
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  unfinished_files::done(temp.c_str());
  return ok;
}

}  // namespace

namespace config {

void read_config(configrec& r) {
  TRACE("config::read_config");
  parse_config reader(r);
  r.settings_read = r.eula_accepted = r.finish_notice_shown = r.scalar_notice_shown = 0;
  r.edit_colors_set = 0;
  r.overlong_prelude.clear();
  for (int32_t& w : r.window) w = 0;
  r.threads = 1;
  char folder[4096];
  platform::user_dir(folder, sizeof folder, kUserFolder);
  r.path.concat(folder, kFileName);

  threadrec* t = thread_record();
  if (!reader.open(r.path.c_str())) {
    std::fprintf(thread_out(), "Can't Open %s\n", r.path.c_str());
    r.settled_form = written_form(r);
    return;
  }
  r.settings_read = 1;
  try {
    reader.parse();
    r.settled_form = written_form(r);
  } catch (int e) {
    reader.close();
    std::snprintf(t->message, threadrec::kMessageSize, "Preference File \"%s\" is Corrupt (err=%x).\nIt will be discarded.",
                  r.path.c_str(), static_cast<unsigned>(e));
    frontend().warningmsg("Error", t->message);
    write_config(r);
  }
}

void write_config(configrec& r) {
  TRACE("config::write_config");
  take_gui_fonts(r);
  // Settled also when the write fails: the same record is not tried, and its failure
  // said, a second time at the end of the program.
  r.settled_form = written_form(r);
  if (write_file(r)) return;
  threadrec* t = thread_record();
  std::snprintf(t->message, threadrec::kMessageSize, "Create failed: %s\n", r.path.c_str());
  // The pause's Edit would abort the asking thread: the GUI thread only warns.
  if (is_current_thread(gui_thread_slot))
    frontend().warningmsg("Error", t->message);
  else
    frontend().pausemsg(nullptr, t->message);
}

bool unsettled(configrec& r) {
  take_gui_fonts(r);
  return written_form(r) != r.settled_form;
}

}  // namespace config
