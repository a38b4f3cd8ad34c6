// COMMENT ON object IS 'text' | NULL.
#pragma once

#include <optional>
#include <string>

#include "kivsql/expr.h"
#include "kivsql/object_reference.h"

namespace kivsql {

// COMMENT ON {TABLE | COLUMN t.c | FUNCTION f(args) | CONSTRAINT c ON t | ...}
//   name IS {'text' | NULL}
struct CommentOn {
  std::string object_type;  // "TABLE", "MATERIALIZED VIEW", ..., upper case
  ObjectReference object;
  std::optional<ObjectName> on_table;  // CONSTRAINT / TRIGGER / POLICY / RULE x ON t
  bool on_domain = false;              // CONSTRAINT c ON DOMAIN d
  Expr comment;                        // a string, or NULL to remove it
  friend bool operator==(const CommentOn&, const CommentOn&) = default;
};

}  // namespace kivsql
