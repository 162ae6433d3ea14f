// Points of two, three and four doubles with their distances, norms and vector arithmetic.
#pragma once
#include <cmath>
#include <cstdio>

struct dpoint {
  double x = 0;
  double y = 0;

  double distance(const dpoint& other) const;
  double distance2(const dpoint& other) const;
  double magnitude() const;
  // Scales to unit length unless the length is 0; returns the length.
  double normalize();
  // Becomes v / |v| unless |v| is 0 (then unchanged); returns |v|.
  double normalize(const dpoint& v);
  void print(FILE* file, const char* label, const char* trailer, int digits) const;
};

struct dpoint3 {
  double x = 0;
  double y = 0;
  double z = 0;

  // Inline: the meshers call these for every neighbour of every node.
  double distance(const dpoint3& other) const { return std::sqrt(distance2(other)); }
  double distance2(const dpoint3& o) const {
    const double dx = x - o.x, dy = y - o.y, dz = z - o.z;
    return dx * dx + dy * dy + dz * dz;
  }
  // Distance in x and y only; z is ignored.
  double distance(const dpoint& other) const;
  double magnitude() const { return std::sqrt(magnitude2()); }
  double length() const { return magnitude(); }
  double magnitude2() const { return x * x + y * y + z * z; }
  double normalize();
  double normalize(const dpoint3& v);
  void print(FILE* file, const char* label, const char* trailer, int digits) const;
};

// Four doubles: a 3-D point with a weight, or any four coordinates.
struct dpoint4 {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;

  // Writes the first three coordinates as dpoint3::print does; w is not written.
  void print(FILE* file, const char* label, const char* trailer, int digits) const;
};

// Writes the number text of value (digits wide, no zero stripping) through format.
void put_coordinate(FILE* file, const char* format, double value, int digits);

double distance(const dpoint& a, const dpoint& b);
inline double distance(const dpoint3& a, const dpoint3& b) { return a.distance(b); }
inline double distance2(const dpoint3& a, const dpoint3& b) { return a.distance2(b); }

// Vector arithmetic shared by the geometry code. Products are summed left to
// right, x first, so every caller rounds the same way.
inline dpoint operator+(const dpoint& a, const dpoint& b) { return {a.x + b.x, a.y + b.y}; }
inline dpoint operator-(const dpoint& a, const dpoint& b) { return {a.x - b.x, a.y - b.y}; }
inline dpoint operator*(double s, const dpoint& a) { return {s * a.x, s * a.y}; }
inline double dot(const dpoint& a, const dpoint& b) { return a.x * b.x + a.y * b.y; }
// z component of the 3-D cross product of two plane vectors.
inline double cross(const dpoint& a, const dpoint& b) { return a.x * b.y - a.y * b.x; }

inline dpoint3 operator+(const dpoint3& a, const dpoint3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline dpoint3 operator-(const dpoint3& a, const dpoint3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline dpoint3 operator-(const dpoint3& a) { return {-a.x, -a.y, -a.z}; }
inline dpoint3 operator*(double s, const dpoint3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline dpoint3 operator/(const dpoint3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline double dot(const dpoint3& a, const dpoint3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline dpoint3 cross(const dpoint3& a, const dpoint3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
