// The plot file's failed write: said once, the cut file removed.
#include "engine/record/plot_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/runtime/replaced_file.h"
#include "engine/record/failed_output.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace plot_file {

bfilio* stream(pderec* p) {
  bfilio* s = p ? p->pg_stream : nullptr;
  return s && s->state == 2 ? s : nullptr;
}

void check(pderec* p) {
  bfilio* s = p ? p->pg_stream : nullptr;
  if (!s || s->state == 2) return;
  int error = s->status;
  if (s->state == 4) {
    // A write that made no progress stopped the stream without a system error.
    error = EIO;
    try {
      s->closeput();
    } catch (const rt_exception&) {
      // The stream is released; the misuse it raises is ours to ignore.
    }
  }
  if (error == 0) return;
  // Said once: the record lets go of the stream, and the thread offers a closed one to no one.
  p->pg_stream = nullptr;
  std::string text = format_text("Can't write Plot File %s\n%s", s->name.c_str(), std::strerror(error));
  // Cut before it took its name, the file is its temporary: the last run's stays.
  if (!(p->owner && p->owner->discard_plot_file())) std::remove(s->name.c_str());
  if (p->owner) text += replaced_file::left_note(p->owner->plot_part_left());
  failed_output::say(p, text.c_str());
}

void finish(pderec* p, bool done) {
  bfilio* s = p ? p->pg_stream : nullptr;
  // A failed write has been said and its temporary removed.
  if (!s || !p->owner) return;
  // Closed first: the file takes its name only with every byte on the disk.
  write(p, [](bfilio& f) { f.closeput(); });
  if (!p->pg_stream) return;
  errno = 0;
  if (p->owner->place_plot_file(done)) return;
  const int error = errno ? errno : EIO;
  p->owner->discard_plot_file();
  p->pg_stream = nullptr;
  failed_output::say(p, (format_text("Can't write Plot File %s\n%s", s->name.c_str(), std::strerror(error)) +
                         replaced_file::left_note(p->owner->plot_part_left())).c_str());
}

void mark_whole(pderec* p) {
  if (stream(p) && p->owner) p->owner->plot_file_whole();
}

void discard(pderec* p) {
  if (p && p->owner) p->owner->discard_plot_file();
}

}  // namespace plot_file
