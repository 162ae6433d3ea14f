// Every name the SELECT section takes, with the form it is written in and its default,
// and the names of its DEBUG and PRINT lists: the user's guide is generated from these.
#pragma once
#include <string>
#include <vector>

class pderec;

namespace switches {

struct select_name {
  std::string name;
  std::string form;         // how an item is written: "NAME [ON|OFF]", "NAME = n", ...
  std::string preset_text;  // the value before the section is read
};

// A name handled one by one rather than through a table: an item that the reader
// accepts, and its default as text.
struct select_special {
  const char* name;
  const char* item;
  const char* preset_text;
};

// The names of the tables, with the defaults read from a record preset as before a
// parse, then the names handled one by one; sorted by name.
std::vector<select_name> select_names(const pderec& preset);
const std::vector<select_special>& special_select_names();

// DEBUG(name) and PRINT(name) names.
std::vector<std::string> debug_names();
std::vector<std::string> print_names();

}  // namespace switches
