#pragma once
// The operators of the expression language on generic values, beyond what
// TValue itself provides (equality, ordering and the sum).
//
// Arithmetic: a null operand gives null; texts are read as numbers; two
// integers give an integer (64-bit when 32 bits overflow); a date and a
// number give a date; two dates give their difference in days.
#include <string>

#include "platform/Value.h"

namespace kvr {

TValue VariantDifference(const TValue& a, const TValue& b);
TValue VariantProduct(const TValue& a, const TValue& b);
// Always a real quotient; a zero divisor raises "Floating point division by zero".
TValue VariantQuotient(const TValue& a, const TValue& b);

// "=": two texts compare byte by byte; when either is not empty and ends in
// "*", the "*" is dropped and the leading characters of the shorter length
// are compared in the locale's collation. Other values: TValue::Equals.
bool ExprEquals(const TValue& a, const TValue& b);

// LIKE: "%" matches any run of characters and "_" one character; a null on
// either side gives false, and an empty text matches only the pattern "%".
bool ExprLike(const TValue& text, const TValue& pattern);

}  // namespace kvr
