// Font weights on the old 0-99 scale that the settings file and the program's fonts
// use (50 normal, 63 demi-bold, 75 bold), converted to and from the toolkit's scale.
#pragma once
#include <QFont>

QFont::Weight weight_from_legacy(int legacy);
int weight_to_legacy(int weight);
// Sets the font's weight given on the old scale.
void set_legacy_weight(QFont& font, int legacy);
