// CREATE TYPE (composite, enum, range, base, shell and alias types) and CREATE DOMAIN.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

// A field of a composite type: name type [COLLATE collation]
struct TypeAttribute {
  Ident name;
  DataType type;
  std::optional<ObjectName> collation;
  friend bool operator==(const TypeAttribute&, const TypeAttribute&) = default;
};

// name [= value] of a range or base type: SUBTYPE = int4, INPUT = f,
// INTERNALLENGTH = 16, DEFAULT = 'x', PASSEDBYVALUE. A value that is a
// literal is an expression; any other value is read as a type name, which
// also covers function names and words such as VARIABLE.
struct TypeOption {
  Ident name;
  std::optional<DataType> type;
  Box<Expr> value;  // optional
  friend bool operator==(const TypeOption&, const TypeOption&) = default;
};

enum class TypeDefinition : std::uint8_t {
  Shell,      // CREATE TYPE name
  Composite,  // AS (a int, b text)
  Enum,       // AS ENUM ('a', 'b')
  Range,      // AS RANGE (SUBTYPE = ..., ...)
  Base,       // (INPUT = ..., OUTPUT = ..., ...)
  Alias,      // DuckDB's AS type: AS INTEGER, AS STRUCT(a INT)
};

struct CreateType {
  ObjectName name;
  TypeDefinition definition = TypeDefinition::Shell;
  std::vector<TypeAttribute> attributes;  // Composite
  std::vector<Value> labels;              // Enum
  std::vector<TypeOption> options;        // Range, Base
  DataType alias;                         // Alias
  friend bool operator==(const CreateType&, const CreateType&) = default;
};

enum class DomainConstraintKind : std::uint8_t { Default, NotNull, Null, Check };

// [CONSTRAINT name] {NOT NULL | NULL | CHECK (expr) [NOT VALID] [[NOT] ENFORCED]},
// or DEFAULT expr
struct DomainConstraint {
  std::optional<Ident> name;
  DomainConstraintKind kind = DomainConstraintKind::Null;
  Box<Expr> expr;                // Default, Check
  bool not_valid = false;        // Check: existing values are not checked
  std::optional<bool> enforced;  // Check: ENFORCED (true) / NOT ENFORCED (false)
  friend bool operator==(const DomainConstraint&, const DomainConstraint&) = default;
};

// CREATE DOMAIN name [AS] type [COLLATE collation] [constraint ...]
struct CreateDomain {
  ObjectName name;
  bool as = false;
  DataType type;
  std::optional<ObjectName> collation;
  std::vector<DomainConstraint> constraints;  // DEFAULT among them, in the order written
  friend bool operator==(const CreateDomain&, const CreateDomain&) = default;
};

}  // namespace kivsql
