// CREATE [CONSTRAINT] TRIGGER: when a function runs on a table's changes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kivsql/box.h"
#include "kivsql/expr.h"
#include "kivsql/ident.h"
#include "kivsql/table_element.h"

namespace kivsql {

enum class TriggerTiming : std::uint8_t { Before, After, InsteadOf };

enum class TriggerEventKind : std::uint8_t { Insert, Update, Delete, Truncate };

// INSERT | UPDATE [OF col, ...] | DELETE | TRUNCATE
struct TriggerEvent {
  TriggerEventKind kind = TriggerEventKind::Insert;
  std::vector<Ident> columns;  // UPDATE OF
  friend bool operator==(const TriggerEvent&, const TriggerEvent&) = default;
};

// {OLD | NEW} TABLE [AS] name of REFERENCING
struct TriggerTransition {
  bool new_rows = false;
  Ident name;
  friend bool operator==(const TriggerTransition&, const TriggerTransition&) = default;
};

enum class TriggerLevel : std::uint8_t { Unspecified, Row, Statement };

struct CreateTrigger {
  bool or_replace = false;
  bool constraint = false;
  Ident name;
  TriggerTiming timing = TriggerTiming::Before;
  std::vector<TriggerEvent> events;  // joined by OR
  ObjectName table;
  std::optional<ObjectName> from_table;  // of a constraint trigger
  ConstraintAttributes attributes;       // DEFERRABLE, INITIALLY ...
  std::vector<TriggerTransition> referencing;
  TriggerLevel level = TriggerLevel::Unspecified;
  Box<Expr> when;
  bool procedure = false;  // EXECUTE PROCEDURE, the older spelling of FUNCTION
  ObjectName function;
  std::vector<Expr> args;
  friend bool operator==(const CreateTrigger&, const CreateTrigger&) = default;
};

}  // namespace kivsql
