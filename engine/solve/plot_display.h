// What the solvers show goes through plot production: the monitors, the plots of the
// cell error, and in time-dependent runs the plots, exports and histories at their times.
#pragma once

class time_display;

namespace doplot {

// The display that plot production installs for the solvers.
time_display& production_display();

}  // namespace doplot
