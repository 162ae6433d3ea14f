// How a problem record gets and frees the parts the stages above it own: its mesh, its
// domain, its formulas, its parser and its drawings. The record sits below those stages
// and only holds them; the run driver, which sees every stage, makes and frees them.
#include "engine/solve/problem_parts_maker.h"

#include "engine/record/problem_parts.h"

#include <algorithm>
#include <memory>

#include "baselib/runtime/threadrec.h"
#include "drawing/fdrawing.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/formulas.h"
#include "engine/expr/mrvntls.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/plot/status_display.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pane_release.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"

namespace {

void make(pderec& p) {
  // The mesh exists from the start: SELECT writes its switches while the script is read.
  auto made_mesh = std::make_unique<compmesh>(p, tri3, true, true);
  auto spec = std::make_unique<::domainspec>(&p);
  account_bytes(static_cast<int64_t>(sizeof(::domainspec)));
  p.domainspec = spec.release();
  p.domain = p.domainspec;
  made_mesh->domain = p.domain;
  p.mesh = made_mesh.release();

  auto made = std::make_unique<::formulas>(&p);
  account_bytes(static_cast<int64_t>(sizeof(::formulas)));
  p.formulas = made.release();

  std::fill(std::begin(p.fit_trees), std::end(p.fit_trees), nullptr);

  mrvnTLS* engine = mrvnTLS::of_thread();
  engine->bind(&p);
  for (int k = 0; k < pderec::kEngineContexts; ++k) {
    p.evals[k] = &engine->evaluators[k];
    p.elements[k] = &engine->elements[k];
    p.locators[k] = &engine->locators[k];
  }
}

void release(pderec& p) {
  // The thread's engine record must not keep pointing into a record that is gone:
  // listings read its name lists through it.
  if (threadrec* r = thread_record(); r && r->engine && r->engine->problem == &p) r->engine->bind(nullptr);
  release_panes(p);
  // Every object the record owns goes before its members; the mesh counts itself.
  if (p.domainspec) {
    delete p.domainspec;
    account_bytes(-static_cast<int64_t>(sizeof(::domainspec)));
    p.domainspec = nullptr;
    p.domain = nullptr;
  }
  delete p.parser;
  p.parser = nullptr;
  // The scopes only list the entries that `names` owns.
  name_entries::release_scopes(p.scopes);
  delete p.mesh;
  p.mesh = nullptr;
  release_mesh_debug(&p);
  doplot::release_status(&p);
  if (p.formulas) {
    delete p.formulas;
    account_bytes(-static_cast<int64_t>(sizeof(::formulas)));
    p.formulas = nullptr;
  }
  for (tree*& t : p.fit_trees) trees::destruct(t);
  delete p.summary;
  p.summary = nullptr;
  p.drawing_ref = nullptr;
  delete p.status_drawing;
  p.status_drawing = nullptr;
  delete p.eig_drawing;
  p.eig_drawing = nullptr;
  trees::destruct(p.halt_condition);
}

void reset_formulas(pderec& p) {
  if (p.formulas) {
    p.formulas->destruct();
    p.formulas->construct(&p);
  }
}

const problem_parts::maker parts{&make, &release, &reset_formulas};

}  // namespace

void install_problem_parts() { problem_parts::set_maker(&parts); }
