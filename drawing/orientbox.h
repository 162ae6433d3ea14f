// The fixed shapes of the rotation preview: an edge path over the unit cube and the three axis arrows.
#pragma once

class dpoint3vector;

void orient_cube_shape(dpoint3vector& shape);
void orient_xarrow_shape(dpoint3vector& shape);
void orient_yarrow_shape(dpoint3vector& shape);
void orient_zarrow_shape(dpoint3vector& shape);
