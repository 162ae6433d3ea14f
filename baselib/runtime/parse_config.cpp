// parse_config: tokens to terminals of the settings grammar, and the grammar's actions.
#include "baselib/runtime/parse_config.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

const lrtables& config_grammar_tables();

namespace {

// Terminals of the grammar, as numbered by its declaration.
enum terminal { kEofSym = 1, kNameSym, kNumberSym, kTextSym, kOpenSym, kCloseSym, kMinusSym, kFirstKeyword };
constexpr int kSyntaxError = 65535;

// Actions, numbered as the productions that carry them.
enum action {
  kEula = 4, kFinish, kScalar, kStatusFont, kEditFont, kEditColors, kWindow, kDir, kThreads, kPresets,
  kColor = 21, kNegative = 23
};

// A font chapter whose size is above 0 sets the family and its three numbers,
// and the front end's font at once; otherwise it changes nothing.
void set_font(bstring& name, int32_t* font, const int32_t* v, const bstring& family,
             void (Frontend::*apply)(const char*, int, int, int)) {
  if (v[0] <= 0) return;
  name = family;
  for (int i = 0; i < 3; ++i) font[i] = v[i];
  (frontend().*apply)(name.c_str(), v[0], v[1], v[2]);
}

int32_t cut_toward_zero(double x) {
  if (!(x > INT32_MIN)) return INT32_MIN;
  if (!(x < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(std::trunc(x));
}

}  // namespace

parse_config::parse_config(configrec& r) : tokens('N'), record(r) { TRACE("rdpde::construct"); }

parse_config::~parse_config() { account_bytes(-table_bytes_); }

int64_t parse_config::load_tables() {
  int64_t bytes = bind_tables(config_grammar_tables());
  account_bytes(bytes - table_bytes_);
  table_bytes_ = bytes;
  return bytes;
}

void parse_config::grow_stack(int capacity) { values.resize(capacity, 0); }
void parse_config::copy_stack(int to, int from) { values[to] = values[from]; }
void parse_config::clear_value(int position) { values[position] = 0; }

int parse_config::readsymbol(int position) {
  for (;;) {
    switch (tokens.gettoken()) {
      case btoken::kEof:
        return kEofSym;
      case btoken::kIdent:
        for (int s = kFirstKeyword; s <= last_terminal; ++s)
          if (strcasecmp(tokens.token.c_str(), names[s]) == 0) return s;
        return kNameSym;
      case btoken::kInt:  // past 32 bits it is held at the nearest end, as a real number is
        values[position] = static_cast<int32_t>(std::clamp<int64_t>(tokens.int_value, INT32_MIN, INT32_MAX));
        return kNumberSym;
      case btoken::kReal:
        values[position] = cut_toward_zero(tokens.real_value);
        return kNumberSym;
      case btoken::kString:
        return kTextSym;
      case btoken::kComment:
        continue;
      default:
        if (tokens.ch == '[') return kOpenSym;
        if (tokens.ch == ']') return kCloseSym;
        if (tokens.ch == '-') return kMinusSym;
        throw static_cast<int>(static_cast<unsigned char>(tokens.ch));
    }
  }
}

void parse_config::rpterror(int, int, const uint16_t*, int, int) { throw kSyntaxError; }

// Values sit at base (the chapter's "["), base + 1 (its keyword), base + 2 ("]")
// and base + 3 on; a text is still in the tokenizer, being the chapter's last symbol.
void parse_config::reduce(int act, int base, int last) {
  int32_t* v = &values[base];
  configrec& r = record;
  switch (act) {
    case kEula:
      r.eula_accepted = 1;
      break;
    case kFinish:
      r.finish_notice_shown = 1;
      break;
    case kScalar:
      r.scalar_notice_shown = 1;
      break;
    case kStatusFont:
      set_font(r.status_font_name, r.status_font, v + 3, tokens.string, &Frontend::set_statusfont);
      break;
    case kEditFont:
      set_font(r.edit_font_name, r.edit_font, v + 3, tokens.string, &Frontend::set_editfont);
      break;
    case kEditColors:
      r.edit_colors_set = 1;
      for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 3; ++b) r.edit_colors[i][b] = static_cast<uint8_t>(static_cast<uint32_t>(v[3 + i]) >> (8 * b));
      break;
    case kWindow:
      for (int i = 0; i < 4; ++i) r.window[i] = v[3 + i];
      break;
    case kDir:
      r.directory = tokens.string;
      break;
    case kThreads:
      r.threads = v[3];
      break;
    case kPresets:
      if (tokens.string_beyond.empty()) {
        r.prelude = tokens.string;
        r.overlong_prelude.clear();
      } else {
        r.prelude.resize(0);
        r.overlong_prelude.assign(tokens.string.c_str(), static_cast<size_t>(tokens.string.length()));
        r.overlong_prelude += tokens.string_beyond;
      }
      break;
    case kColor:
      v[0] = static_cast<int32_t>(static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 |
                                  static_cast<uint32_t>(v[2]) << 16);
      break;
    case kNegative:
      v[0] = static_cast<int32_t>(0u - static_cast<uint32_t>(v[1]));
      break;
    default:
      break;
  }
  // The result stays at base; the right-hand side's other values are spent.
  for (int i = 1; i <= last; ++i) clear_value(base + i);
}
