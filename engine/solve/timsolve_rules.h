// The rules of time-step control that decide a step from numbers alone: landing on a
// coming time, repeating a step, accepting it and proposing the next one.
#pragma once
#include <algorithm>

namespace timsolve {

// A time `gap` ahead is reached by this step (lengthened or shortened) when it lies
// within a quarter step beyond the step.
inline bool lands(double dt, double gap) { return gap > 0 && gap < 1.25 * dt; }

// The step to repeat with when the proposal is below 0.7 dt (at most a tenth less),
// 0 when the step stands.
inline double retry_step(double dt, double proposal) {
  return proposal < 0.7 * dt ? std::max(proposal, 0.1 * dt) : 0.0;
}

// The size the accepted step proposes: dt itself after a retry or for a proposal within
// [0.95 dt, 1.25 dt], the proposal otherwise; a positive limit caps it.
inline double accepted_step(double dt, double proposal, bool first_attempt, double limit) {
  double result = first_attempt && (proposal < 0.95 * dt || proposal > 1.25 * dt) ? proposal : dt;
  return limit > 0 ? std::min(result, limit) : result;
}

// The next proposed step: growth by at most `growth` per step, except that a landing
// step (whose size the landing set) only passes on a smaller proposal.
inline double next_step(double proposed, double step, double taken, bool landing, double growth) {
  if (!landing) return std::min(growth * proposed, step);
  return step < taken ? step : proposed;
}

}  // namespace timsolve
