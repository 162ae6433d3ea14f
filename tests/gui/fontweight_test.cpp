// Font weights of the settings file's old scale against the toolkit's.
#include <gtest/gtest.h>

#include "gui/fontweight.h"

TEST(FontWeight, OldScaleMapsOntoNamedWeightsAndBack) {
  struct row {
    int legacy;
    QFont::Weight weight;
  };
  for (row r : {row{50, QFont::Normal}, row{63, QFont::DemiBold}, row{75, QFont::Bold}, row{25, QFont::Light},
                row{0, QFont::Thin}, row{87, QFont::Black}}) {
    EXPECT_EQ(weight_from_legacy(r.legacy), r.weight) << r.legacy;
    EXPECT_EQ(weight_to_legacy(r.weight), r.legacy) << r.legacy;
  }
}
