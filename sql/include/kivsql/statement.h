#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

struct Statement;

// INSERT {INTO | OVERWRITE} [TABLE] t [(cols)] {query | VALUES ...}
struct Insert {
  bool overwrite = false;       // Hive INSERT OVERWRITE
  bool table_keyword = false;   // INSERT INTO TABLE t
  ObjectName table;
  std::vector<Ident> columns;
  Box<Query> source;            // a VALUES list is a query whose body is Values
  friend bool operator==(const Insert&, const Insert&) = default;
};

// target = value
struct Assignment {
  std::vector<Ident> target;  // a, or t.a
  Expr value;
  friend bool operator==(const Assignment&, const Assignment&) = default;
};

// UPDATE t SET a = 1, ... [FROM ...] [WHERE ...]
struct Update {
  TableWithJoins table;
  std::vector<Assignment> assignments;
  std::vector<TableWithJoins> from;
  Box<Expr> selection;  // optional
  friend bool operator==(const Update&, const Update&) = default;
};

// DELETE [FROM] t [USING ...] [WHERE ...]
struct Delete {
  bool from_keyword = true;
  std::vector<TableWithJoins> from;
  std::vector<TableWithJoins> using_;
  Box<Expr> selection;  // optional
  friend bool operator==(const Delete&, const Delete&) = default;
};

enum class ColumnOptionKind : std::uint8_t {
  Null,           // NULL
  NotNull,        // NOT NULL
  Default,        // DEFAULT expr
  PrimaryKey,     // PRIMARY KEY
  Unique,         // UNIQUE
  References,     // REFERENCES t [(cols)]
  Check,          // CHECK (expr)
  AutoIncrement,  // AUTO_INCREMENT
  Autoincrement,  // AUTOINCREMENT
  Comment,        // COMMENT 'text'
};

struct ColumnOption {
  std::optional<Ident> constraint_name;  // CONSTRAINT name
  ColumnOptionKind kind = ColumnOptionKind::Null;
  Box<Expr> expr;  // Default, Check, Comment (a string literal)
  ObjectName foreign_table;
  std::vector<Ident> referred_columns;
  friend bool operator==(const ColumnOption&, const ColumnOption&) = default;
};

struct ColumnDef {
  Ident name;
  DataType type;
  std::vector<ColumnOption> options;
  friend bool operator==(const ColumnDef&, const ColumnDef&) = default;
};

enum class TableConstraintKind : std::uint8_t { PrimaryKey, Unique, ForeignKey, Check };

struct TableConstraint {
  std::optional<Ident> name;  // CONSTRAINT name
  TableConstraintKind kind = TableConstraintKind::PrimaryKey;
  std::vector<Ident> columns;
  ObjectName foreign_table;           // ForeignKey
  std::vector<Ident> referred_columns;  // ForeignKey
  Box<Expr> check;                    // Check
  friend bool operator==(const TableConstraint&, const TableConstraint&) = default;
};

enum class Temporary : std::uint8_t { No, Temp, Temporary };

// CREATE [OR REPLACE] [TEMP|TEMPORARY] TABLE [IF NOT EXISTS] name
//   [(columns and constraints)] [AS query]
struct CreateTable {
  bool or_replace = false;
  Temporary temporary = Temporary::No;
  bool if_not_exists = false;
  ObjectName name;
  std::vector<ColumnDef> columns;
  std::vector<TableConstraint> constraints;
  Box<Query> query;  // optional
  friend bool operator==(const CreateTable&, const CreateTable&) = default;
};

// CREATE [OR REPLACE] [MATERIALIZED] VIEW [IF NOT EXISTS] name [(cols)] AS query
struct CreateView {
  bool or_replace = false;
  bool materialized = false;
  bool if_not_exists = false;
  ObjectName name;
  std::vector<Ident> columns;
  Box<Query> query;
  friend bool operator==(const CreateView&, const CreateView&) = default;
};

enum class ObjectType : std::uint8_t { Table, View, MaterializedView };
enum class DropBehavior : std::uint8_t { None, Cascade, Restrict };

// DROP {TABLE|VIEW|MATERIALIZED VIEW} [IF EXISTS] a, b [CASCADE|RESTRICT]
struct Drop {
  ObjectType object_type = ObjectType::Table;
  bool if_exists = false;
  std::vector<ObjectName> names;
  DropBehavior behavior = DropBehavior::None;
  friend bool operator==(const Drop&, const Drop&) = default;
};

// EXPLAIN [ANALYZE] [VERBOSE] statement
struct Explain {
  bool analyze = false;
  bool verbose = false;
  Box<Statement> statement;
  friend bool operator==(const Explain&, const Explain&) = default;
};

using StatementNode =
    std::variant<Query, Insert, Update, Delete, CreateTable, CreateView, Drop, Explain>;

struct Statement {
  StatementNode node;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(node);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&node);
  }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&node);
  }
  friend bool operator==(const Statement&, const Statement&) = default;
};

}  // namespace kivsql
