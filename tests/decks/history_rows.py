"""Reading the solver's ASCII history files in the deck check scripts."""


def number(field):
    """A printed number; an exponent of three digits is written without its E."""
    try:
        return float(field)
    except ValueError:
        mantissa, sign, exponent = field.rpartition("-") if "-" in field[1:] else \
            field.rpartition("+")
        return float(mantissa + "E" + sign + exponent)


def rows(name):
    """The data rows of a history file, as lists of numbers."""
    with open(name) as f:
        return [[number(x) for x in line.split()] for line in f if not line.startswith("#")]
