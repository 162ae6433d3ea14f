# The true L2 error of a field from its values on a uniform grid of (m+1)^dim points
# over the box x0..x1, y0..y1 (z0..z1), against the case's closed form, by the product
# trapezoidal rule; points outside the domain count nothing. The values come one a line
# (the peer's file) or, with table=1, after the DATA line of a console TABLE export
# (x fastest, then y, then z). Prints nan when the count of values is not the grid's.
function exact(x, y, z,   th) {
  if (kind == "square") return sin(pi * x) * sin(pi * y)
  if (kind == "heat") return exp(-2 * pi * pi) * sin(pi * x) * sin(pi * y)
  if (kind == "cube") return sin(pi * x) * sin(pi * y) * sin(pi * z)
  th = atan2(y, x)  # lshape
  if (th < 0) th += 2 * pi
  return (x * x + y * y) ^ (1 / 3) * sin(2 * th / 3)
}
function inside(x, y) { return kind != "lshape" || !(x > 0 && y < 0) }
function weight(i) { return (i == 0 || i == m) ? 0.5 : 1 }
BEGIN { pi = atan2(0, -1); data = !table }
table && /DATA/ { data = 1; next }
data {
  for (f = 1; f <= NF; ++f) {
    i = k % (m + 1); j = int(k / (m + 1)) % (m + 1); l = int(k / ((m + 1) * (m + 1)))
    x = x0 + (x1 - x0) * i / m; y = y0 + (y1 - y0) * j / m; z = z0 + (z1 - z0) * l / m
    ++k
    if (!inside(x, y)) continue
    e = $f - exact(x, y, z)
    s += weight(i) * weight(j) * (dim == 3 ? weight(l) : 1) * e * e
  }
}
END {
  if (k != (m + 1) ^ dim) { print "nan"; exit }
  cell = (x1 - x0) * (y1 - y0) / (m * m)
  if (dim == 3) cell *= (z1 - z0) / m
  printf "%.6e\n", sqrt(s * cell)
}
