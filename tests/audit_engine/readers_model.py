"""The readers' rules for numbers and dates, restated in Python, to check
the dump on many generated field contents.

Each reader returns (null test, text, variant) in the C locale, or SKIP for
the few contents where the rules leave the outcome open (a sign or an
exponent without mantissa digits, an exponent without digits, a result that
underflows).
"""

import datetime
import math
import re
import sys

SKIP = "skip"

_INTEGER = re.compile(rb" *([+-]?)(?:([0-9]+)|(?:\$|x|X|0x)([0-9A-Fa-f]+))")
_FLOAT = re.compile(rb" *([+-]?)([0-9]*)(?:\.([0-9]*))?(?:([eE])([+-]?)([0-9]*))? *")


def _blank(cell):
    return cell.strip(b" ") == b""


def integer_value(cell, bits):
    """The value of the 32- or 64-bit integer rules, or None."""
    match = _INTEGER.fullmatch(cell)
    if not match:
        return None
    sign, decimal, hexadecimal = match.groups()
    value = int(decimal, 10) if decimal is not None else int(hexadecimal, 16)
    value = -value if sign == b"-" else value
    return value if -2**(bits - 1) <= value < 2**(bits - 1) else None


def read_integer(cell):
    if _blank(cell):
        return (True, "", None)
    value = integer_value(cell, 32)
    return (False, "" if value is None else str(value), value)


def read_largeint(cell):
    if _blank(cell):
        return (True, "", None)
    value = integer_value(cell, 64)
    return (False, "" if value is None else str(value), 0 if value is None else value)


def float_value(cell):
    """The value of the floating-point rules, None for no value, or SKIP."""
    match = _FLOAT.fullmatch(cell)
    if not match:
        return None
    sign, whole, fraction, e, exponent_sign, exponent = match.groups()
    if not whole and not fraction:
        return 0.0 if cell.strip() == b"." else (None if cell.strip() in (b"+", b"-") else SKIP)
    if e and not exponent:
        return SKIP
    value = float(sign + (whole or b"0") + b"." + (fraction or b"0") +
                  (b"e" + exponent_sign + exponent if e else b""))
    if math.isinf(value):
        return None  # overflow
    if abs(value) < sys.float_info.min and (whole + (fraction or b"")).strip(b"0"):
        return SKIP  # underflow
    return value


def float_text(value):
    """The 15-significant-digit text form, "." as decimal separator."""
    if value == 0:
        return "0"
    mantissa, exponent = ("%.14e" % value).split("e")
    exponent = int(exponent)
    digits = mantissa.replace("-", "").replace(".", "").rstrip("0")
    sign = "-" if value < 0 else ""
    if -5 <= exponent < 15:
        if exponent < 0:
            return sign + "0." + "0" * (-exponent - 1) + digits
        whole, fraction = digits[:exponent + 1].ljust(exponent + 1, "0"), digits[exponent + 1:]
        return sign + whole + ("." + fraction if fraction else "")
    return sign + digits[0] + ("." + digits[1:] if digits[1:] else "") + "E%d" % exponent


def read_float(cell):
    if _blank(cell):
        return (True, "", None)
    value = float_value(cell)
    if value is SKIP:
        return SKIP
    if value is None:
        return (False, "", None)
    return (False, float_text(value), value)


def read_date(cell):
    if cell == b" " * 8:
        return (True, "", None)
    b = [c - ord("0") for c in cell]
    year = b[0] * 1000 + b[1] * 100 + b[2] * 10 + b[3]
    month, day = b[4] * 10 + b[5], b[6] * 10 + b[7]
    try:
        date = datetime.date(year, month, day)
    except ValueError:
        return (False, "", None)
    return (False, date.strftime("%d/%m/") + "%04d" % date.year, "%04d-%02d-%02d" % (
        date.year, date.month, date.day))
