// Reader of the settings file: the LR engine over the settings grammar with rftoken.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/runtime/config.h"
#include "baselib/runtime/parser.h"
#include "baselib/runtime/rftoken.h"

// A syntax error throws the integer 65535, an unexpected character its code.
class parse_config : public parser {
 public:
  explicit parse_config(configrec& record);
  ~parse_config() override;

  bool open(const char* path) { return tokens.open(path); }
  bool close() { return tokens.close(); }

  int readsymbol(int position) override;
  void rpterror(int state, int symbol, const uint16_t* expected, int count, int last_terminal) override;
  void grow_stack(int capacity) override;
  void copy_stack(int to, int from) override;
  void clear_value(int position) override;
  void reduce(int action, int base, int last) override;
  int64_t load_tables() override;

  std::vector<int32_t> values;
  rftoken tokens;
  configrec& record;

 private:
  int64_t table_bytes_ = 0;
};
