// textfilegroup: entering and leaving included files.
#include "baselib/runtime/textfilegroup.h"

#include <memory>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"

// True when the file is being read: it is current or waits on the stack.
bool textfilegroup::is_open_include(int index) const {
  if (depth > 0 && index == current) return true;
  for (int k = 1; k < depth; ++k)
    if (stack[k] == index) return true;
  return false;
}

void textfilegroup::include_error(const char* message, const char* name) const {
  textlocator at;
  if (file) file->locate(at);
  Thrower::parse_error(at, format_text("%s\n%s", message, name).c_str());
}

bool textfilegroup::nest_file(const char* name, const bstringvector* lines) {
  TRACE("textfilegroup::nest_file");
  bstring key(name ? name : "");
  int match = 0;
  for (int i = 1; i <= count; ++i)
    if (files[i]->name.compare(key) == 0) match = i;
  // Re-entering a file that is still being read would loop for ever and lose
  // the including file's place.
  if (match && is_open_include(match)) include_error("Recursive Include File", key.c_str());
  if (!match && count >= kMaxFiles) include_error("Too Many Include Files", key.c_str());
  if (const char* fault = !match && !lines ? not_a_text_file(key.c_str()) : nullptr)
    include_error(format_text("Include File %s", fault).c_str(), key.c_str());
  stack[depth] = current;
  depth += 1;
  if (match) {
    current = match;
    file = files[match];
    file->rewind();
    return true;
  }
  // Owned here until it is entered: a file that fails while it is read is not lost.
  auto f = std::make_unique<textfile>();
  bool ok = false;
  try {
    ok = lines ? f->load(key.c_str(), *lines) : f->open(key.c_str(), 65536);
  } catch (...) {
    depth -= 1;
    throw;
  }
  if (!ok) {
    depth -= 1;
    return false;
  }
  account_bytes(static_cast<int64_t>(sizeof(textfile)));
  f->named_in_errors = count > 0;
  count += 1;
  files[count] = f.release();
  current = count;
  file = files[count];
  return true;
}

bool textfilegroup::pop_file() {
  TRACE("textfilegroup::pop_file");
  if (depth <= 0) return false;
  int old = depth;
  depth -= 1;
  if (old < 2) return false;
  current = stack[old - 1];
  file = files[current];
  return true;
}

void textfilegroup::reset(FILE* echo) {
  TRACE("textfilegroup::reset");
  for (int i = 1; i <= count; ++i) files[i]->rewind();
  depth = 1;
  current = 1;
  file = count > 0 ? files[1] : nullptr;
  if (file) file->set_echo(echo);
}

void textfilegroup::destruct() {
  TRACE("textfilegroup::destruct");
  for (; count > 0; --count) {
    delete files[count];
    account_bytes(-static_cast<int64_t>(sizeof(textfile)));
    files[count] = nullptr;
  }
  depth = 0;
  current = 0;
  file = nullptr;
}
