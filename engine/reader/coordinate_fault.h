// Coordinates read from scripts and data files that the domain and mesh builds cannot
// use, and the words that refuse them, so that every reader says it alike.
#pragma once
#include <string>

// Beyond this the squares of distances the domain and mesh builds take overflow.
inline constexpr double kLargestCoordinate = 1e150;

// Empty when c can stand as a coordinate of the domain or of a mesh node, else why not.
std::string coordinate_fault(double c);
