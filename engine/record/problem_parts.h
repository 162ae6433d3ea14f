// The parts a problem record holds for the stages above it (mesh, domain, formulas, parser,
// drawings): the record only holds them; the run driver's folder, which sees every stage,
// makes and frees them. This is the one place where the record calls up the order.
#pragma once

class pderec;

namespace problem_parts {

// Gives a new record its mesh, domain and formulas and binds the thread's engine record to it.
void make(pderec& p);
// Frees every part, the thread's binding and the panes' hold on the record, in the order
// the parts use one another.
void release(pderec& p);
// A new parse starts from empty formulas.
void reset_formulas(pderec& p);

}  // namespace problem_parts
