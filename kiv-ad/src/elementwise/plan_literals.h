// The literal and type shapes that derivatives are written with.
#pragma once

#include <optional>

#include "substrait/algebra.pb.h"
#include "substrait/type.pb.h"

namespace kiv_ad {

// A number: a non-nullable Fp64 literal.
substrait::Expression fp64_literal(double value);

// A missing value: the null literal of the nullable Fp64 type.
substrait::Expression null_fp64_literal();

// The boolean literal TRUE, not nullable.
substrait::Expression true_literal();

// The value of a literal of an integer or float kind, if it is one.
std::optional<double> numeric_literal_value(const substrait::Expression::Literal& literal);

}  // namespace kiv_ad
