// The cycles of the smoothing hooks after a front: a smoothing pass, fresh target sizes
// and a quality scan, repeated while the scan changes the mesh.
#pragma once

// What one front's hooks do at each step of the cycles.
class relax_steps {
 public:
  virtual ~relax_steps() = default;
  virtual void smooth() = 0;
  // Gives every interior node its current target size.
  virtual void resize() = 0;
  // The quality scan; returns its changes.
  virtual int scan() = 0;
  // A stop or close request of the run.
  virtual bool stopped() = 0;
  virtual void compress() = 0;
};

// Smooths, then runs at most `cycles` cycles; `scans` off leaves the scan out. Returns the
// scans' total, or -1 when a stop request ended the cycles (nothing compressed then).
int run_relax_cycles(relax_steps& steps, bool scans, int cycles);
