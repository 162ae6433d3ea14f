// Display lists in the plot-file stream, word by word through the stream's integer writer and reader.
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawlist.h"

namespace {
constexpr uint32_t kHeader = dl_command(DLstartplot, 1);
}

void drawlist::write(drawlist* list, bfilio& stream, int view) {
  TRACE("drawlist::write");
  if (list && list->dhead && list->busy) raise_uncle("write busy drawlist!\n");
  stream.putint(static_cast<int32_t>(kHeader));
  stream.putint(view);
  if (list && list->dhead) {
    list->rewind();
    try {
      for (;;) {
        uint32_t command = list->get();
        if ((command & 0xFFFF) == DLend) break;
        stream.putint(static_cast<int32_t>(command));
        for (uint32_t k = command >> 16; k > 0; --k) stream.putint(static_cast<int32_t>(list->get()));
      }
    } catch (...) {
      list->end_read();
      throw;
    }
  }
  stream.putint(DLend);
}

void drawlist::read(drawlist* list, bfilio& stream, int view) {
  TRACE("drawlist::read");
  auto header = static_cast<uint32_t>(stream.getint());
  if ((header & 0xFFFF) != DLstartplot) raise_trap("Bad View Header");
  if (stream.getint() != view) raise_trap("Bad View Header");
  if (!list) raise_trap("Bad Drawlist");
  for (;;) {
    auto command = static_cast<uint32_t>(stream.getint());
    if ((command & 0xFFFF) == DLend) break;
    list->put(command);
    // A file still being written ends early: its end reads as zeros, which end the list.
    for (uint32_t k = command >> 16; k > 0; --k) list->put(static_cast<uint32_t>(stream.getint()));
  }
}
