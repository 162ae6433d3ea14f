// Test helper: what independent image tools make of a written picture.
#pragma once
#include <string>

#include "support/run_tool.h"

// ImageMagick's identify on a file: format, width, height and bits a channel (it names the
// Windows bitmap that Qt writes BMP3); empty when it cannot read it.
inline std::string identify(const std::string& path) {
  return run_tool("/usr/bin/identify -format '%m %w %h %z' '" + path + "' 2>/dev/null");
}

// Renders an EPS file with Ghostscript into a PNG at 72 dpi; true when Ghostscript ran
// without an error and wrote the picture.
inline bool ghostscript_render(const std::string& eps, const std::string& png) {
  int status = -1;
  run_tool("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -sOutputFile='" + png + "' '" +
               eps + "' >/dev/null 2>&1",
           &status);
  return status == 0;
}
