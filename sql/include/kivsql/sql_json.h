// SQL/JSON expression nodes: the JSON constructors, the path queries and IS JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kivsql/box.h"
#include "kivsql/data_type.h"
#include "kivsql/ident.h"

namespace kivsql {

// The SQL/JSON forms become these nodes only when their own syntax is used
// (k : v, FORMAT JSON, RETURNING, ... ON NULL and so on); a call the ordinary
// call syntax can express, such as json_object('a', 1) or
// json_value(doc, '$.a'), stays a Function.

struct Expr;
struct Query;
struct OrderByExpr;
struct WindowType;

// FORMAT JSON [ENCODING name], after a value or a RETURNING type.
struct JsonFormat {
  std::optional<Ident> encoding;
  friend bool operator==(const JsonFormat&, const JsonFormat&) = default;
};

// expr [FORMAT JSON [ENCODING name]]: an argument of a constructor, the
// document of a path query, a PASSING value.
struct JsonValueExpr {
  Box<Expr> expr;
  std::optional<JsonFormat> format;
  friend bool operator==(const JsonValueExpr&, const JsonValueExpr&) = default;
};

// RETURNING type [FORMAT JSON [ENCODING name]]
struct JsonReturning {
  DataType type;
  std::optional<JsonFormat> format;
  friend bool operator==(const JsonReturning&, const JsonReturning&) = default;
};

enum class JsonNullClause : std::uint8_t { None, NullOnNull, AbsentOnNull };

// {WITH|WITHOUT} UNIQUE [KEYS], spelled as written.
enum class JsonUniqueKeys : std::uint8_t {
  None,
  WithUnique,
  WithUniqueKeys,
  WithoutUnique,
  WithoutUniqueKeys,
};

// How a JSON_OBJECT member was written: k : v, k VALUE v, KEY k VALUE v.
enum class JsonKeySyntax : std::uint8_t { Colon, Value, KeyValue };

struct JsonKeyValue {
  Box<Expr> key;
  JsonValueExpr value;
  JsonKeySyntax syntax = JsonKeySyntax::Colon;
  friend bool operator==(const JsonKeyValue&, const JsonKeyValue&) = default;
};

enum class JsonConstructorKind : std::uint8_t {
  Object,     // JSON_OBJECT(k : v, ...)
  Array,      // JSON_ARRAY(v, ...) or JSON_ARRAY(query)
  ObjectAgg,  // JSON_OBJECTAGG(k : v)
  ArrayAgg,   // JSON_ARRAYAGG(v [ORDER BY ...])
  Json,       // JSON(text [FORMAT JSON] [WITH UNIQUE KEYS])
  Serialize,  // JSON_SERIALIZE(v [RETURNING type])
};

// The functions that build a JSON value, with their clauses. The aggregates
// may be followed by FILTER (WHERE ...) and OVER, as other aggregates.
struct JsonConstructor {
  JsonConstructorKind kind = JsonConstructorKind::Object;
  std::vector<JsonKeyValue> members;  // Object, ObjectAgg
  std::vector<JsonValueExpr> values;  // Array, ArrayAgg, Json, Serialize
  Box<Query> query;                   // JSON_ARRAY(SELECT ...), optional
  std::vector<OrderByExpr> order_by;  // JSON_ARRAYAGG(v ORDER BY ...)
  JsonNullClause null_clause = JsonNullClause::None;
  JsonUniqueKeys unique_keys = JsonUniqueKeys::None;
  Box<JsonReturning> returning;  // optional
  Box<Expr> filter;              // FILTER (WHERE ...), optional
  Box<WindowType> over;          // optional
  friend bool operator==(const JsonConstructor&, const JsonConstructor&) = default;
};

// What a path query does ON EMPTY or ON ERROR.
enum class JsonBehaviorKind : std::uint8_t {
  Error,
  Null,
  True,
  False,
  Unknown,
  Empty,
  EmptyArray,
  EmptyObject,
  Default,  // DEFAULT expr
};

struct JsonBehavior {
  JsonBehaviorKind kind = JsonBehaviorKind::Null;
  Box<Expr> value;  // Default
  friend bool operator==(const JsonBehavior&, const JsonBehavior&) = default;
};

enum class JsonWrapper : std::uint8_t { None, Without, With, WithConditional, WithUnconditional };
enum class JsonQuotes : std::uint8_t { None, Keep, Omit };

// The clauses after a path query's RETURNING, which the columns of
// JSON_TABLE have as well: [wrapper] [quotes] [... ON EMPTY] [... ON ERROR].
struct JsonQueryClauses {
  JsonWrapper wrapper = JsonWrapper::None;
  bool wrapper_array = false;  // WITH ARRAY WRAPPER
  JsonQuotes quotes = JsonQuotes::None;
  bool quotes_on_scalar_string = false;
  std::optional<JsonBehavior> on_empty;
  std::optional<JsonBehavior> on_error;

  bool empty() const {
    return wrapper == JsonWrapper::None && quotes == JsonQuotes::None && !on_empty && !on_error;
  }
  friend bool operator==(const JsonQueryClauses&, const JsonQueryClauses&) = default;
};

// PASSING value AS name
struct JsonPassing {
  JsonValueExpr value;
  Ident name;
  friend bool operator==(const JsonPassing&, const JsonPassing&) = default;
};

enum class JsonPathQueryKind : std::uint8_t { Value, Query, Exists };

// JSON_VALUE, JSON_QUERY, JSON_EXISTS (document, path [PASSING ...]
// [RETURNING type] clauses).
struct JsonPathQuery {
  JsonPathQueryKind kind = JsonPathQueryKind::Value;
  JsonValueExpr document;
  Box<Expr> path;
  std::vector<JsonPassing> passing;
  Box<JsonReturning> returning;  // optional
  JsonQueryClauses clauses;
  friend bool operator==(const JsonPathQuery&, const JsonPathQuery&) = default;
};

enum class JsonItemType : std::uint8_t { Any, Value, Array, Object, Scalar };

// x IS [NOT] JSON [VALUE|ARRAY|OBJECT|SCALAR] [{WITH|WITHOUT} UNIQUE [KEYS]]
struct IsJson {
  Box<Expr> expr;
  bool negated = false;
  JsonItemType item_type = JsonItemType::Any;
  JsonUniqueKeys unique_keys = JsonUniqueKeys::None;
  friend bool operator==(const IsJson&, const IsJson&) = default;
};

enum class JsonTableColumnKind : std::uint8_t { Ordinality, Value, Exists, Nested };

// One column of JSON_TABLE: name FOR ORDINALITY; name type [FORMAT JSON]
// [PATH p] clauses; name type EXISTS [PATH p] [... ON ERROR];
// NESTED [PATH] p [AS name] COLUMNS (...).
struct JsonTableColumn {
  JsonTableColumnKind kind = JsonTableColumnKind::Value;
  Ident name;     // but for Nested
  DataType type;  // Value, Exists
  std::optional<JsonFormat> format;
  Box<Expr> path;                  // optional, but for Nested
  bool path_keyword = false;       // Nested: NESTED PATH p rather than NESTED p
  std::optional<Ident> path_name;  // Nested: NESTED p AS path_name
  JsonQueryClauses clauses;
  std::vector<JsonTableColumn> columns;  // Nested
  friend bool operator==(const JsonTableColumn&, const JsonTableColumn&) = default;
};

}  // namespace kivsql
