// The parts a problem record holds for the stages above it (mesh, domain, formulas, parser,
// drawings): the record only holds them; the run driver's folder, which sees every stage,
// makes and frees them and installs how. A record made before that installs has no parts.
#pragma once

class pderec;

namespace problem_parts {

// How the parts are made, freed and renewed, installed from above.
struct maker {
  void (*make)(pderec& p);
  void (*release)(pderec& p);
  void (*reset_formulas)(pderec& p);
};
// Installs the maker (null: none); returns the one installed before.
const maker* set_maker(const maker* m);

// Gives a new record its mesh, domain and formulas and binds the thread's engine record to it.
void make(pderec& p);
// Frees every part, the thread's binding and the panes' hold on the record, in the order
// the parts use one another.
void release(pderec& p);
// A new parse starts from empty formulas.
void reset_formulas(pderec& p);

}  // namespace problem_parts
