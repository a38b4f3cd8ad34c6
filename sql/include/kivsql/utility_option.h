// A name with an optional value, as in the option lists of utility
// statements: VACUUM (VERBOSE, PARALLEL 2), COPY ... WITH (FORMAT csv, HEADER).
#pragma once

#include <vector>

#include "kivsql/expr.h"

namespace kivsql {

// name [value]. A bare word value (csv, on, true) is kept as an Ident.
struct UtilityOption {
  Ident name;
  Box<Expr> value;  // optional
  friend bool operator==(const UtilityOption&, const UtilityOption&) = default;
};

}  // namespace kivsql
