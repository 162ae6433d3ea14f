// What the steady-state driver shows goes through plot production: the monitors and
// the plots of the cell error.
#pragma once

class steady_display;

namespace doplot {

// The display that plot production installs for the steady-state driver.
steady_display& production_display();

}  // namespace doplot
