// The messages the domain builds raise, in one table.
#include "engine/domain/domain_messages.h"

// Returns the text at the message's position in the table, so the entries must stand in the same
// order as the domain_message enumerators: singular_transform is 10 and picks the eleventh text. A
// new message needs its enumerator and its text at the same place.
const char* domain_text(int message) {
  static const char* const kTexts[] = {
      "JUMP condition on exterior boundary",
      "History point is outside domain.",
      "\nClick 'Domain'",
      "Fixed Point is Outside Domain!",
      "Can't compute surface normal",
      "A Boundary Joint is too close to a Boundary",
      "Multiple Periodic Images of Segment",
      "Periodic Arc Centers Don't Match",
      "Multiple Periodic Images of Point",
      "Periodic Boundaries Don't Match\nNo Image of Point",
      "Periodic Boundary Transformation is Singular\nTransformations must be invertible",
      "Boundary Condition Conflict!\nMore than one definition of the BC\nfor a variable at a point or on a boundary.",
      "Mesh Control Size is too small!",
      "Periodic top and bottom surfaces don't match!",
      "Periodic faces don't match!",
      "Periodic edges don't match!",
      "Periodic Boundaries Don't Match\nThe Boundary is its own Image",
  };
  // The upper bound is the last enumerator, so one added after periodic_own_image must take its
  // place here. A number outside the range gives an empty text.
  return message >= 0 && message <= periodic_own_image ? kTexts[message] : "";
}
