# The peer's time at the error target: a line of log time against log error through
# the rungs timed ("error seconds" a line), read at the target. The line is the
# median of the slopes between pairs of rungs and the median of the intercepts, so
# that one rung of an unlucky time moves it little; with two rungs it is the
# interpolation between them. Rungs of one error give the median of their times.
function median(v, n,   i, j, t) {
  for (i = 2; i <= n; ++i)
    for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{ n++; x[n] = log($1); y[n] = log($2) }
END {
  for (i = 1; i <= n; ++i)
    for (j = i + 1; j <= n; ++j)
      if (x[j] - x[i] > 1e-9 || x[i] - x[j] > 1e-9) slopes[++m] = (y[j] - y[i]) / (x[j] - x[i])
  b = m ? median(slopes, m) : 0
  for (i = 1; i <= n; ++i) cuts[i] = y[i] - b * x[i]
  printf "%.4f\n", exp(median(cuts, n) + b * log(target))
}
