# One line: the last line of two energy.out files side by side. Fails
# unless the internal (column 2) and kinetic (column 8) energies of the
# second agree with the first within 1 %.
{
  n = NF / 2
  for (i = 2; i <= 8; i += 6) {
    x = $i
    y = $(i + n)
    if (x == 0 || x - y > 0.01 * x || y - x > 0.01 * x) exit 1
  }
}
