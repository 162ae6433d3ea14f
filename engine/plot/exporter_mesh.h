// What the mesh export writers share: their output file, opened on the record's export
// name with the "Writing:" lines shown while it is open, and the material count.
#pragma once
#include <cstdio>
#include <string>

class coremesh;
class pderec;
class plotrec;

namespace exporter {

// The record's export file: a file that cannot be opened is reported with `failure`,
// and the run goes on but does not end as done; written anew, the file takes its name
// only when finished whole; it is closed and its lines cleared on every way out.
class export_file {
 public:
  export_file(plotrec& r, const char* mode, const char* failure);
  ~export_file();
  export_file(const export_file&) = delete;
  export_file& operator=(const export_file&) = delete;

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Closes the file written whole; a write that failed is reported like an open.
  void finish();

 private:
  plotrec& rec_;
  FILE* file_ = nullptr;
  std::string temp_;
  int line_ = 0;
};

// The materials of the domain, at least the highest material of any cell in use.
int material_count(const pderec* p, const coremesh& m);

}  // namespace exporter
