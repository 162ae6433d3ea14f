// The user interface's translations, installed once at start-up.
#pragma once

// Loads "qt_" and "myapp_" with the system's locale name from the current folder;
// a missing file leaves its translator empty.
void install_translators();
