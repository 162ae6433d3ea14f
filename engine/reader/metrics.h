// Coordinate metrics: the coordinate system of a script, its names and derivative
// operators, and the scale factors and base-vector derivatives as expression trees.
#pragma once

class bstring;
class bstringvector;
class metricrec;
class name_entries;
class SYMtable;
struct textlocator;

#include <vector>

namespace metrics {

// The names get_metric recognises, in its order.
std::vector<const char*> system_names();

// Recognises the system name (upper case) and sets dimension, kinds, axis and the
// four names (three coordinates and time). The dimension hint applies when the name
// gives none (below 1: 2). Returns the dimension; 0 for an unknown name.
int get_metric(metricrec& m, const char* system, int hint, bstringvector& names);
// Whether the word names a coordinate system, letter case aside.
bool is_system_name(const char* word);
void cartesian_names(metricrec& m, bstringvector& names);
void cylinder_names(metricrec& m, int axis, bstringvector& names);
void sphere_names(metricrec& m, bstringvector& names);

// Enters the coordinates and their derivative operators into the table (entries
// owned by `owner`) and builds every factor tree; Cartesian in 2D when no system
// was named. A name that clashes is a parse error at `where` when it is given.
void coords(metricrec& m, SYMtable& table, bstringvector& names, name_entries* owner,
            const textlocator* where = nullptr);
// Enters the time coordinate once, with its derivative operator when it is not T.
void timecoord(metricrec& m, SYMtable& table, bstringvector& names, name_entries* owner,
               const textlocator* where = nullptr);

// prefix, names[a], names[b] (after a), names[c] (after b), then other[d].
void dlabel(bstring& out, const char* prefix, int a, int b, int c, int d, const bstringvector& names,
            const bstringvector& other);

// The base-vector derivatives, the divergences of the base vectors and the
// curvature flags, from h1, h2 and h3.
void curvilinear_factors(metricrec& m);

}  // namespace metrics
