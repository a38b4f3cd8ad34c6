// TRUNCATE: emptying tables.
#pragma once

#include <cstdint>
#include <vector>

#include "kivsql/drop.h"

namespace kivsql {

// [ONLY] name [*]
struct TruncateTarget {
  bool only = false;  // ONLY t: not the tables that inherit from it
  ObjectName name;
  bool descendants = false;  // t *: the inheriting tables too, as written
  friend bool operator==(const TruncateTarget&, const TruncateTarget&) = default;
};

enum class TruncateIdentity : std::uint8_t { None, Restart, Continue };

// TRUNCATE [TABLE] [IF EXISTS] target, ... [RESTART | CONTINUE IDENTITY]
//   [CASCADE | RESTRICT]
struct Truncate {
  bool table_keyword = false;
  bool if_exists = false;  // Snowflake, ClickHouse
  std::vector<TruncateTarget> targets;
  TruncateIdentity identity = TruncateIdentity::None;
  DropBehavior behavior = DropBehavior::None;
  friend bool operator==(const Truncate&, const Truncate&) = default;
};

}  // namespace kivsql
