// Table-driven tokenizer base: character classes, token kinds and nested block comments.
//
// A subclass supplies the characters (get_char / unget_char) and declares its
// quotes, comments and extra classes once in its constructor. Scanning never
// throws; faults are left in `error` for the caller to read and clear.
#pragma once
#include <cstdint>
#include <string>

#include "baselib/runtime/bstring.h"

class btoken {
 public:
  enum token_kind { kEof = 0, kIdent = 1, kInt = 2, kChar = 3, kString = 4, kReal = 5, kComment = 6 };
  enum char_class {
    kEnd = 0, kSpecial, kWhite, kId0, kId1, kDig, kDigId, kSquote1, kSquote2, kPeriod,
    kC1a, kC1b, kC2a, kC2b, kC2c, kC2d, kC2ad, kC2bc, kCeol1, kCeol2a, kCeol2b, kCeol2ab
  };
  // Levels of block comments whose kinds getstate can pack.
  static constexpr int kPackedLevels = 7;
  // Levels whose kinds the nesting record keeps; deeper levels are only counted.
  static constexpr int kMaxDepth = 15;

  static const char* const kind_names[7];
  static const char* const class_names[22];

  btoken();
  virtual ~btoken();
  btoken(const btoken&) = delete;
  btoken& operator=(const btoken&) = delete;

  // Character source: the next character (0 at the end) and giving one back;
  // the tokenizer gives back at most two in a row.
  virtual int get_char() = 0;
  virtual void unget_char(int c) = 0;
  // Called when a token starts and ends, for editors that colour extents.
  virtual void mark_start();
  virtual void mark_end();

  void set_quote(int c);
  void set_block_comment(const char* delimiters);
  void set_line_comment(const char* delimiter);
  // The comments of the script language: { } and /* */ blocks, ! to the line's end.
  void set_script_comments();
  void set_period();
  void set_white();
  void set_white(int c);
  void set_white(int first, int last);
  void set_white(const char* text);
  void set_id1(int c);
  void set_id1(int first, int last);
  void set_id1(const char* text);
  void set_id0(int first, int last);
  void set_id0(const char* text);
  void set_alpha();
  void set_defaults();
  void set_base(int b) { base = static_cast<uint16_t>(b); }

  int gettoken();
  void untoken() { pushed = 1; }
  int getstate() const;
  void setstate(int packed);
  int class_of(int c) const { return classes[c & 0xFF]; }

  bstring token;
  bstring string;
  // What a text holds past the counted string's limit: a settings text may be longer,
  // and is refused whole rather than cut.
  std::string string_beyond;
  char ch = 0;
  int64_t int_value = 0;
  double real_value = 0;
  int32_t error = 0;
  int32_t kind = kEof;
  int32_t depth = 0;
  uint16_t base = 10;
  // Kinds (1 two-character, 2 four-character) of the open levels 1..kMaxDepth.
  uint8_t nesting[kMaxDepth + 1] = {};
  int quote1 = 0;
  int quote2 = 0;
  uint8_t block2_declared = 0;
  uint8_t block4_declared = 0;
  uint8_t line1_declared = 0;
  uint8_t line2_declared = 0;
  uint8_t pushed = 0;
  int32_t classes[256];

 private:
  void set_white_one(int c);
  void set_id1_one(int c);
  void scan_identifier(int c);
  void scan_string(int quote);
  void scan_number(int first);
  void scan_real(int c, bool fraction);
  void scan_line_comment();
  void open_comment(int level_kind);
  void scan_comment();
  // Roles of the declared comment delimiters, by character so that a line
  // comment sharing a character with a block comment ("/**/" and "//") keeps both.
  bool opens1(int c) const { return block2_declared && c == delims_[0]; }
  bool closes1(int c) const { return block2_declared && c == delims_[1]; }
  bool opens4(int c) const { return block4_declared && c == delims_[2]; }
  bool second4(int c) const { return block4_declared && c == delims_[3]; }
  bool third4(int c) const { return block4_declared && c == delims_[4]; }
  bool closes4(int c) const { return block4_declared && c == delims_[5]; }
  // True when c and the next character open a four-character comment (pushed and
  // scanned); otherwise the next character is given back.
  bool try_open4(int c);

  int delims_[6] = {};
};
