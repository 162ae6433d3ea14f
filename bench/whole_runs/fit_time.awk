# The peer's time at the error target: a least-squares line of log time against log
# error through the rungs timed ("error seconds" a line), read at the target; with two
# rungs it is the interpolation between them. Rungs of one error give their mean time.
{ x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
END {
  d = n * sxx - sx * sx
  if (n < 2 || d <= 1e-12 * n * n) { printf "%.4f\n", exp(sy / n); exit }
  b = (n * sxy - sx * sy) / d
  a = (sy - b * sx) / n
  printf "%.4f\n", exp(a + b * log(target))
}
