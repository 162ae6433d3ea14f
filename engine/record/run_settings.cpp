// Removing the files a script listed in its DELETE list.
#include "engine/record/run_settings.h"

#include <cstdio>
#include <string>

void run_settings::remove_deleted(const char* folder, const char* script) const {
  for (int i = 1; i <= delete_list.length(); ++i) {
    std::string path = std::string(folder ? folder : "") + (script ? script : "") + "." + delete_list[i].c_str();
    std::remove(path.c_str());
  }
}
