// What the solution drivers and the result files ask of plot production: the
// monitors, the eigenvalue monitors, the status display and the TRANSFER writer of
// restart files. Empty until plot production installs its own.
#pragma once

class pderec;
class plotrec;

class steady_display {
 public:
  virtual ~steady_display() = default;
  // Shows the monitors when `interval` ms have passed since the last display (0: always).
  virtual void show_monitors(pderec* p, int interval) {
    (void)p;
    (void)interval;
  }
  // Shows the plots that depend on the cell-error quantity ERROR.
  virtual void show_error_plots(pderec* p) { (void)p; }
  // The mode list and the monitors of every mode of an eigenvalue run.
  virtual void show_eig_monitors(pderec* p) { (void)p; }
  // Writes the TRANSFER file of an export record; false when no writer is installed.
  virtual bool transfer_export(plotrec* r) {
    (void)r;
    return false;
  }
  // Redraws the status display after the mesh changed.
  virtual void redo_status(pderec* p) { (void)p; }
  // Marks the plots' values on their grids stale, and with `meshes` their plot meshes:
  // a plot mesh built on a grid before a regrid would show the new solution on old cells.
  virtual void plots_stale(pderec* p, bool meshes) {
    (void)p;
    (void)meshes;
  }
};

// The installed display; a silent one until one is installed.
steady_display& display();
// Installs a display (null: the silent one); returns the one it replaces.
steady_display* set_display(steady_display* d);
// Whether a display other than the silent one is installed.
bool display_installed();
