// Statement nodes: the query, INSERT, UPDATE, DELETE, CREATE, DROP, EXPLAIN
// and ALTER.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kivsql/alter_object.h"
#include "kivsql/alter_table.h"
#include "kivsql/catalog_command.h"
#include "kivsql/comment_on.h"
#include "kivsql/copy.h"
#include "kivsql/create_function.h"
#include "kivsql/create_index.h"
#include "kivsql/create_schema.h"
#include "kivsql/create_sequence.h"
#include "kivsql/create_trigger.h"
#include "kivsql/create_type.h"
#include "kivsql/cursor.h"
#include "kivsql/drop.h"
#include "kivsql/grant.h"
#include "kivsql/maintenance.h"
#include "kivsql/merge.h"
#include "kivsql/prepared.h"
#include "kivsql/query.h"
#include "kivsql/role.h"
#include "kivsql/session.h"
#include "kivsql/session_command.h"
#include "kivsql/table_element.h"
#include "kivsql/transaction.h"
#include "kivsql/truncate.h"

namespace kivsql {

struct Statement;

// target = value. PostgreSQL also sets part of a column, e[1] = v or
// f[1].g = v, and several columns at once, (a, b) = (1, 2),
// (a, b) = ROW(1, 2) or (a, b) = (SELECT ...): such a target is kept as the
// expression it reads as, a Subscript or FieldAccess, or a Tuple of columns.
struct Assignment {
  std::vector<Ident> target;  // a, or t.a; empty when target_expr is set
  Expr value;
  Box<Expr> target_expr;  // optional
  friend bool operator==(const Assignment&, const Assignment&) = default;
};

enum class ConflictAction : std::uint8_t { DoNothing, DoUpdate };

// ON CONFLICT [(cols) [WHERE pred] | ON CONSTRAINT name] DO NOTHING
// ON CONFLICT [...] DO UPDATE SET a = v, ... [WHERE cond]
struct OnConflict {
  std::vector<Expr> columns;        // the unique index's columns or (expressions)
  Box<Expr> index_predicate;        // (cols) WHERE pred: a partial index, optional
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

// PostgreSQL's OVERRIDING {SYSTEM | USER} VALUE, for identity columns.
enum class InsertOverriding : std::uint8_t { None, System, User };

// [WITH ...] INSERT {INTO | OVERWRITE} [TABLE] t [AS alias] [(cols)]
//   [OVERRIDING ... VALUE] {query | VALUES ... | DEFAULT VALUES}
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
  std::optional<With> with;                     // WITH x AS (...) INSERT ...
  std::optional<Ident> alias;                   // PostgreSQL INSERT INTO t AS alias
  InsertOverriding overriding = InsertOverriding::None;
  bool default_values = false;  // DEFAULT VALUES, with no source
  // PostgreSQL (a, d.r, b[1:2]): when a column has a field or subscript, every
  // column is here, as the expression reading it, and `columns` is empty.
  std::vector<Expr> column_paths;
  friend bool operator==(const Insert&, const Insert&) = default;
};

// [WITH ...] UPDATE [ONLY] t SET a = 1, ... [FROM ...]
//   [WHERE {cond | CURRENT OF cursor}]
struct Update {
  TableWithJoins table;
  std::vector<Assignment> assignments;
  std::vector<TableWithJoins> from;
  Box<Expr> selection;                // optional
  std::vector<SelectItem> returning;  // RETURNING
  std::optional<With> with;
  bool only = false;                // PostgreSQL UPDATE ONLY t: not its inheritors
  std::optional<Ident> current_of;  // WHERE CURRENT OF cursor, instead of `selection`
  friend bool operator==(const Update&, const Update&) = default;
};

// [WITH ...] DELETE [tables] [FROM] [ONLY] t [USING ...]
//   [WHERE {cond | CURRENT OF cursor}] [ORDER BY ...] [LIMIT n]
struct Delete {
  std::vector<ObjectName> tables;  // MSSQL / MySQL DELETE t FROM t JOIN u ...
  bool from_keyword = true;
  std::vector<TableWithJoins> from;
  std::vector<TableWithJoins> using_;
  Box<Expr> selection;                // optional
  std::vector<OrderByExpr> order_by;  // MySQL
  Box<Expr> limit;                    // MySQL, optional
  std::vector<SelectItem> returning;  // RETURNING
  std::optional<With> with;
  bool only = false;                // PostgreSQL DELETE FROM ONLY t
  std::optional<Ident> current_of;  // WHERE CURRENT OF cursor, instead of `selection`
  friend bool operator==(const Delete&, const Delete&) = default;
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

enum class PartitionStrategy : std::uint8_t { Range, List, Hash };

// PARTITION BY RANGE (a, (b + 1), lower(c))
struct PartitionBy {
  PartitionStrategy strategy = PartitionStrategy::Range;
  std::vector<Expr> keys;  // column names, calls or (expressions)
  friend bool operator==(const PartitionBy&, const PartitionBy&) = default;
};

// INCLUDING DEFAULTS, EXCLUDING ALL, ...: what LIKE copies, spelled upper case.
struct TableLikeOption {
  bool including = true;
  std::string property;  // "DEFAULTS", "ALL", ...
  friend bool operator==(const TableLikeOption&, const TableLikeOption&) = default;
};

// LIKE source [{INCLUDING | EXCLUDING} property ...] among a table's columns
struct TableLike {
  ObjectName source;
  std::vector<TableLikeOption> options;
  friend bool operator==(const TableLike&, const TableLike&) = default;
};

// What a temporary table does at the end of a transaction.
enum class OnCommit : std::uint8_t { None, Drop, DeleteRows, PreserveRows };

// CREATE [OR REPLACE] [TEMP|TEMPORARY|UNLOGGED] TABLE [IF NOT EXISTS] name
//   [(columns, LIKE clauses and constraints)] [AS query]
// and PostgreSQL's clauses: OF type, PARTITION OF parent {FOR VALUES ... |
// DEFAULT}, INHERITS (...), PARTITION BY ..., USING method, WITH (...),
// WITHOUT OIDS, ON COMMIT ..., TABLESPACE ts, AS query WITH [NO] DATA.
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
  bool unlogged = false;
  bool empty_element_list = false;  // CREATE TABLE t (): parentheses with nothing inside
  std::vector<TableLike> likes;
  std::optional<ObjectName> of_type;              // OF type
  std::optional<ObjectName> partition_of;         // PARTITION OF parent
  std::optional<PartitionBound> partition_bound;  // with partition_of
  std::vector<ObjectName> inherits;
  std::optional<PartitionBy> partition_by;
  std::optional<Ident> access_method;                // USING heap
  std::vector<StorageParameter> storage_parameters;  // WITH (fillfactor = 70)
  bool without_oids = false;
  OnCommit on_commit = OnCommit::None;
  std::optional<Ident> tablespace;
  std::optional<bool> with_data;    // AS query WITH DATA (true) or WITH NO DATA (false)
  std::vector<Ident> column_names;  // CREATE TABLE t (a, b) AS query: names without types
  friend bool operator==(const CreateTable&, const CreateTable&) = default;
};

// CREATE [OR REPLACE] [MATERIALIZED] VIEW [IF NOT EXISTS] name [(cols)] AS query
// WITH [CASCADED | LOCAL] CHECK OPTION after a view's query.
enum class ViewCheckOption : std::uint8_t { None, Plain, Cascaded, Local };

struct CreateView {
  bool or_replace = false;
  Temporary temporary = Temporary::No;  // Spark CREATE TEMPORARY VIEW
  bool no_schema_binding = false;       // Redshift ... WITH NO SCHEMA BINDING
  bool materialized = false;
  bool if_not_exists = false;
  ObjectName name;
  std::vector<Ident> columns;
  Box<Query> query;
  bool recursive = false;                 // CREATE RECURSIVE VIEW v (cols) AS ...
  std::vector<StorageParameter> options;  // WITH (security_barrier = true)
  ViewCheckOption check_option = ViewCheckOption::None;
  friend bool operator==(const CreateView&, const CreateView&) = default;
};

// One of PostgreSQL's EXPLAIN (name [value], ...) options: COSTS OFF, ANALYZE,
// FORMAT JSON.
struct ExplainOption {
  Ident name;
  Box<Expr> value;  // optional; ON and OFF are names
  friend bool operator==(const ExplainOption&, const ExplainOption&) = default;
};

// EXPLAIN [(option, ...)] [ANALYZE] [VERBOSE] statement
struct Explain {
  bool analyze = false;
  bool verbose = false;
  Box<Statement> statement;
  bool query_plan = false;             // SQLite EXPLAIN QUERY PLAN
  std::vector<ExplainOption> options;  // PostgreSQL EXPLAIN (COSTS OFF, ...)
  friend bool operator==(const Explain&, const Explain&) = default;
};

using StatementNode =
    std::variant<Query, Insert, Update, Delete, CreateTable, CreateView, Drop, Explain, CreateIndex,
                 CreateFunction, CreateSchema, CreateDatabase, CreateSequence, CreateType,
                 CreateDomain, Truncate, AlterTable,
                 // Utility statements, which differentiation passes over:
                 Set, Reset, Show, Transaction, Grant, Analyze, Vacuum, CommentOn, Use, Describe,
                 Pragma, CacheTable, UncacheTable, Merge, Copy, Call, Prepare, Execute, Deallocate,
                 DeclareCursor, FetchCursor, CloseCursor, Listen, Notify, Unlisten, Discard, Lock,
                 Checkpoint, RefreshMaterializedView, Reindex, Cluster, AlterSchema, AlterType,
                 CreateTrigger, CreateRole, AlterRole>;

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
