// Helpers shared by the SQL tests: parse one statement or expression, or fail.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kivsql/parser.h"
#include "kivsql/printer.h"

namespace kivsql::testing {

inline const Dialect& generic() { return *dialect_by_name("generic"); }
inline const Dialect& postgres() { return *dialect_by_name("postgres"); }

// The one statement of `sql`, or a test failure.
inline Statement parse_one(std::string_view sql, const Dialect& dialect = generic()) {
  auto parsed = parse_statements(sql, dialect);
  EXPECT_TRUE(parsed.has_value()) << sql << "\n" << (parsed ? "" : parsed.error().message);
  if (!parsed || parsed->size() != 1) {
    ADD_FAILURE() << "expected one statement: " << sql;
    return Statement{Query{}};
  }
  return std::move(parsed->front());
}

inline Expr parse_expr_ok(std::string_view sql, const Dialect& dialect = generic()) {
  auto parsed = parse_expression(sql, dialect);
  EXPECT_TRUE(parsed.has_value()) << sql << "\n" << (parsed ? "" : parsed.error().message);
  return parsed ? std::move(*parsed) : Expr();
}

}  // namespace kivsql::testing
