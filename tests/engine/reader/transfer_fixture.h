// Test helpers of the TRANSFER reader: a record over a stand-in mesh, read from text.
#pragma once
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/textfile.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/xfer.h"
#include "engine/reader/ftoken.h"
#include "engine/reader/transfer_read.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"
#include "support/temp_folder.h"

// A TRANSFER record read from a text; what it raised is kept.
struct read_result {
  bool ok = false;
  std::string message;
  int line = 0;
  int column = 0;
};

class TransferFiles : public ::testing::Test {
 protected:
  static coremesh* stand_in(pderec*) { return new recording_mesh(0); }
  void SetUp() override {
    meshes::startup_tables();
    before = xfer::set_mesh_maker(stand_in);
  }
  void TearDown() override { xfer::set_mesh_maker(before); }
  xfer::mesh_maker before = nullptr;

  // Reads `text` as the file "t.xfr" into a fresh record (kept in `x`); the text is
  // held in memory, so that thousands of reads stay quick.
  read_result read(const std::string& text, bool mesh = false, bool time = false) {
    x.reset(new xfer(nullptr));
    m.reset(new mesh_transfer_rec());
    x->meshwanted = mesh;
    x->timewanted = time;
    x->filename.assign("t.xfr");
    textfile file;
    file.load_text(text.c_str());
    ttoken tokens;
    tokens.file = &file;
    x->tokenizer = &tokens;
    read_result r;
    try {
      transfer::load_transfer(*x, textlocator{nullptr, 9, 3}, *m);
      r.ok = true;
    } catch (const rt_exception& e) {
      r.message = e.text() ? e.text() : "";
      if (const textlocator* at = e.location()) r.line = at->line, r.column = at->column;
    }
    x->tokenizer = nullptr;
    tokens.file = nullptr;
    return r;
  }
  recording_mesh& mesh() { return static_cast<recording_mesh&>(*x->xmesh); }

  TempFolder folder;
  // The reader's error reports go to the log, not the test's output.
  CaptureLog quiet;
  std::unique_ptr<xfer> x;
  std::unique_ptr<mesh_transfer_rec> m;
};
