// Statement nodes: the query, INSERT, UPDATE, DELETE, CREATE, DROP and EXPLAIN.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kivsql/catalog_command.h"
#include "kivsql/comment_on.h"
#include "kivsql/copy.h"
#include "kivsql/cursor.h"
#include "kivsql/grant.h"
#include "kivsql/maintenance.h"
#include "kivsql/merge.h"
#include "kivsql/prepared.h"
#include "kivsql/query.h"
#include "kivsql/session.h"
#include "kivsql/session_command.h"
#include "kivsql/transaction.h"

namespace kivsql {

struct Statement;

// target = value
struct Assignment {
  std::vector<Ident> target;  // a, or t.a
  Expr value;
  friend bool operator==(const Assignment&, const Assignment&) = default;
};

enum class ConflictAction : std::uint8_t { DoNothing, DoUpdate };

// ON CONFLICT [(cols) | ON CONSTRAINT name] DO NOTHING
// ON CONFLICT [...] DO UPDATE SET a = v, ... [WHERE cond]
struct OnConflict {
  std::vector<Ident> columns;
  std::optional<Ident> constraint;  // ON CONSTRAINT name
  ConflictAction action = ConflictAction::DoNothing;
  std::vector<Assignment> assignments;
  Box<Expr> selection;  // optional
  friend bool operator==(const OnConflict&, const OnConflict&) = default;
};

// What replaces or skips a row that collides with an existing one.
enum class InsertVerb : std::uint8_t {
  Insert,           // INSERT
  InsertOrReplace,  // SQLite / DuckDB INSERT OR REPLACE
  InsertOrIgnore,   // SQLite / DuckDB INSERT OR IGNORE
  InsertIgnore,     // MySQL INSERT IGNORE
  Replace,          // MySQL / SQLite REPLACE
};

// INSERT {INTO | OVERWRITE} [TABLE] t [(cols)] {query | VALUES ...}
struct Insert {
  bool overwrite = false;      // Hive INSERT OVERWRITE
  bool table_keyword = false;  // INSERT INTO TABLE t
  ObjectName table;
  std::vector<Ident> columns;
  Box<Query> source;  // a VALUES list is a query whose body is Values
  InsertVerb verb = InsertVerb::Insert;
  bool into_keyword = true;     // INTO written (BigQuery allows INSERT t; Snowflake OVERWRITE INTO)
  std::vector<Expr> partition;  // Hive / Spark PARTITION (dt = '...')
  std::optional<OnConflict> on_conflict;
  std::vector<Assignment> on_duplicate_update;  // MySQL ON DUPLICATE KEY UPDATE
  std::vector<SelectItem> returning;            // RETURNING
  friend bool operator==(const Insert&, const Insert&) = default;
};

// UPDATE t SET a = 1, ... [FROM ...] [WHERE ...]
struct Update {
  TableWithJoins table;
  std::vector<Assignment> assignments;
  std::vector<TableWithJoins> from;
  Box<Expr> selection;                // optional
  std::vector<SelectItem> returning;  // RETURNING
  friend bool operator==(const Update&, const Update&) = default;
};

// DELETE [tables] [FROM] t [USING ...] [WHERE ...] [ORDER BY ...] [LIMIT n]
struct Delete {
  std::vector<ObjectName> tables;  // MSSQL / MySQL DELETE t FROM t JOIN u ...
  bool from_keyword = true;
  std::vector<TableWithJoins> from;
  std::vector<TableWithJoins> using_;
  Box<Expr> selection;                // optional
  std::vector<OrderByExpr> order_by;  // MySQL
  Box<Expr> limit;                    // MySQL, optional
  std::vector<SelectItem> returning;  // RETURNING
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
  Identity,       // MSSQL IDENTITY, or IDENTITY(seed, increment) with expr a Tuple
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
  ObjectName foreign_table;             // ForeignKey
  std::vector<Ident> referred_columns;  // ForeignKey
  Box<Expr> check;                      // Check
  friend bool operator==(const TableConstraint&, const TableConstraint&) = default;
};

enum class Temporary : std::uint8_t { No, Temp, Temporary };

// A storage option after a table's columns, its name spelled upper case:
// ENGINE = MergeTree, DEFAULT CHARSET = utf8mb4, ORDER BY (a, b),
// USING DELTA, PARTITIONED BY (dt), STORED AS ORC, COMMENT = 'text'.
struct TableOption {
  std::string name;     // "ENGINE", "DEFAULT CHARSET", "ORDER BY", ...
  bool equals = false;  // name = value
  Expr value;
  friend bool operator==(const TableOption&, const TableOption&) = default;
};

// CREATE [OR REPLACE] [TEMP|TEMPORARY] TABLE [IF NOT EXISTS] name
//   [(columns and constraints)] [AS query]
struct CreateTable {
  bool or_replace = false;
  Temporary temporary = Temporary::No;
  bool if_not_exists = false;
  ObjectName name;
  std::vector<ColumnDef> columns;
  std::vector<TableConstraint> constraints;
  Box<Query> query;        // optional
  bool transient = false;  // Snowflake CREATE TRANSIENT TABLE
  std::vector<TableOption> options;
  friend bool operator==(const CreateTable&, const CreateTable&) = default;
};

// CREATE [OR REPLACE] [MATERIALIZED] VIEW [IF NOT EXISTS] name [(cols)] AS query
struct CreateView {
  bool or_replace = false;
  Temporary temporary = Temporary::No;  // Spark CREATE TEMPORARY VIEW
  bool no_schema_binding = false;       // Redshift ... WITH NO SCHEMA BINDING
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
  bool temporary = false;  // MySQL DROP TEMPORARY TABLE
  friend bool operator==(const Drop&, const Drop&) = default;
};

// EXPLAIN [ANALYZE] [VERBOSE] statement
struct Explain {
  bool analyze = false;
  bool verbose = false;
  Box<Statement> statement;
  bool query_plan = false;  // SQLite EXPLAIN QUERY PLAN
  friend bool operator==(const Explain&, const Explain&) = default;
};

using StatementNode =
    std::variant<Query, Insert, Update, Delete, CreateTable, CreateView, Drop, Explain,
                 // Utility statements, which differentiation passes over:
                 Set, Reset, Show, Transaction, Grant, Analyze, Vacuum, CommentOn, Use, Describe,
                 Pragma, CacheTable, UncacheTable, Merge, Copy, Call, Prepare, Execute, Deallocate,
                 DeclareCursor, FetchCursor, CloseCursor, Listen, Notify, Unlisten, Discard, Lock,
                 Checkpoint, RefreshMaterializedView, Reindex, Cluster>;

struct Statement : VariantAccess<Statement> {
  StatementNode node;

  Statement() = default;
  template <class T>
  requires is_variant_alternative<std::remove_cvref_t<T>, StatementNode>::value Statement(
      T&& alternative)
      : node(std::forward<T>(alternative)) {}  // NOLINT: implicit

  friend bool operator==(const Statement&, const Statement&) = default;
};

}  // namespace kivsql
