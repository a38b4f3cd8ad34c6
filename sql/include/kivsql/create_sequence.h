// CREATE SEQUENCE and its options.
#pragma once

#include <cstdint>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

enum class SequenceClauseKind : std::uint8_t {
  As,          // AS type
  Increment,   // INCREMENT [BY] n
  MinValue,    // MINVALUE n
  NoMinValue,  // NO MINVALUE
  MaxValue,    // MAXVALUE n
  NoMaxValue,  // NO MAXVALUE
  Start,       // START [WITH] n
  Cache,       // CACHE n
  Cycle,       // CYCLE
  NoCycle,     // NO CYCLE
  OwnedBy,     // OWNED BY table.column
  OwnedByNone  // OWNED BY NONE
};

struct SequenceClause {
  SequenceClauseKind kind = SequenceClauseKind::Cycle;
  bool keyword = false;  // INCREMENT BY, START WITH: the optional word written
  Box<Expr> value;       // Increment, MinValue, MaxValue, Start, Cache
  DataType type;         // As
  ObjectName owner;      // OwnedBy
  friend bool operator==(const SequenceClause&, const SequenceClause&) = default;
};

enum class Temporary : std::uint8_t;

// CREATE [TEMP | TEMPORARY] SEQUENCE [IF NOT EXISTS] name [clause ...]
struct CreateSequence {
  Temporary temporary{};
  bool if_not_exists = false;
  ObjectName name;
  std::vector<SequenceClause> clauses;  // in the order written
  friend bool operator==(const CreateSequence&, const CreateSequence&) = default;
};

}  // namespace kivsql
