// Small session and server commands: LISTEN, NOTIFY, UNLISTEN, DISCARD,
// LOCK, CHECKPOINT and REFRESH MATERIALIZED VIEW.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kivsql/expr.h"

namespace kivsql {

// LISTEN ch
struct Listen {
  Ident channel;
  friend bool operator==(const Listen&, const Listen&) = default;
};

// NOTIFY ch [, 'payload']
struct Notify {
  Ident channel;
  Box<Expr> payload;  // optional
  friend bool operator==(const Notify&, const Notify&) = default;
};

// UNLISTEN {ch | *}
struct Unlisten {
  std::optional<Ident> channel;  // empty for *
  friend bool operator==(const Unlisten&, const Unlisten&) = default;
};

// DISCARD {ALL | PLANS | SEQUENCES | TEMP | TEMPORARY}
struct Discard {
  Ident what;
  friend bool operator==(const Discard&, const Discard&) = default;
};

// LOCK [TABLE] [ONLY] t, ... [IN mode MODE] [NOWAIT]
struct Lock {
  bool table_keyword = false;
  bool only = false;
  std::vector<ObjectName> tables;
  std::string mode;  // "ACCESS SHARE", "ROW EXCLUSIVE", ...; empty when not written
  bool nowait = false;
  friend bool operator==(const Lock&, const Lock&) = default;
};

// CHECKPOINT
struct Checkpoint {
  friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

// REFRESH MATERIALIZED VIEW [CONCURRENTLY] v [WITH [NO] DATA]
struct RefreshMaterializedView {
  bool concurrently = false;
  ObjectName name;
  std::string with_data;  // "WITH DATA", "WITH NO DATA" or empty
  friend bool operator==(const RefreshMaterializedView&, const RefreshMaterializedView&) = default;
};

}  // namespace kivsql
