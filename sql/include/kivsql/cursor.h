// Cursors: DECLARE ... CURSOR FOR query, FETCH, MOVE and CLOSE.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

// DECLARE name [BINARY] [INSENSITIVE] [[NO] SCROLL] CURSOR [{WITH | WITHOUT} HOLD] FOR query
struct DeclareCursor {
  Ident name;
  std::vector<std::string> options;  // BINARY, INSENSITIVE, SCROLL, NO SCROLL, upper case
  std::string hold;                  // "WITH HOLD", "WITHOUT HOLD" or empty
  Box<Query> query;
  friend bool operator==(const DeclareCursor&, const DeclareCursor&) = default;
};

// {FETCH | MOVE} [direction [count]] [FROM | IN] cursor
struct FetchCursor {
  bool move = false;
  std::string direction;  // NEXT, PRIOR, ABSOLUTE, FORWARD ALL, ...; empty when not written
  Box<Expr> count;        // ABSOLUTE n, FORWARD n, or a bare n
  std::string from_word;  // "FROM", "IN" or empty
  Ident cursor;
  friend bool operator==(const FetchCursor&, const FetchCursor&) = default;
};

// CLOSE {name | ALL}
struct CloseCursor {
  std::optional<Ident> name;  // empty for ALL
  friend bool operator==(const CloseCursor&, const CloseCursor&) = default;
};

}  // namespace kivsql
