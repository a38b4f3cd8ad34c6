// Calls and prepared statements: CALL, PREPARE, EXECUTE, DEALLOCATE.
#pragma once

#include <optional>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

struct Statement;

// CALL proc(args)
struct Call {
  Expr procedure;  // the call, a Function
  friend bool operator==(const Call&, const Call&) = default;
};

// PREPARE name [(types)] AS statement
struct Prepare {
  Ident name;
  std::vector<DataType> types;
  Box<Statement> statement;
  friend bool operator==(const Prepare&, const Prepare&) = default;
};

// EXECUTE name [(args)]
struct Execute {
  Ident name;
  bool parenthesized = false;
  std::vector<Expr> args;
  friend bool operator==(const Execute&, const Execute&) = default;
};

// DEALLOCATE [PREPARE] {name | ALL}
struct Deallocate {
  bool prepare_keyword = false;
  std::optional<Ident> name;  // empty for ALL
  friend bool operator==(const Deallocate&, const Deallocate&) = default;
};

}  // namespace kivsql
