// The user's settings record and the reading and writing of its file "morvane6.ini".
#pragma once
#include <cstdint>
#include <string>

#include "baselib/runtime/bstring.h"

class configrec {
 public:
  configrec();
  ~configrec();
  configrec(const configrec&) = delete;
  configrec& operator=(const configrec&) = delete;

  uint8_t settings_read = 0;
  uint8_t eula_accepted = 0;
  uint8_t finish_notice_shown = 0;
  uint8_t scalar_notice_shown = 0;
  int32_t threads = 1;
  bstring path;
  bstring directory;
  bstring prelude;
  // A [PRESETS] text longer than the counted string holds: kept whole, so that the file
  // is written back as it was, and refused at every run instead of being read cut.
  std::string overlong_prelude;
  bstring status_font_name;
  bstring edit_font_name;
  int32_t status_font[3] = {};  // pixel size (0: the GUI's own font), weight, italic
  int32_t edit_font[3] = {};    // point size, weight, italic
  uint8_t edit_colors_set = 0;
  uint8_t edit_colors[4][3] = {};  // red, green, blue of each of the editor's colours
  int32_t window[4] = {};          // x, y, width, height; all 0 lets the GUI choose
  // The file's form of the record as last read or written: what the program ends
  // with is written only when it differs.
  std::string settled_form;
};

// The program's settings.
extern configrec program_settings;

namespace config {

constexpr const char* kUserFolder = "morvane6user";
constexpr const char* kFileName = "morvane6.ini";

// Reads the file from the user folder; a corrupt file is reported and rewritten.
void read_config(configrec& record);
// Writes the record to its path; a failure is reported, never thrown.
void write_config(configrec& record);
// Whether the record holds what its file does not: a setting changed since it was
// read or last written (the GUI's window place and folder, its fonts).
bool unsettled(configrec& record);

}  // namespace config
