// CREATE FUNCTION / PROCEDURE: parameters, return type, characteristics and
// body, and the argument-type signatures that name one overload.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

struct Statement;

enum class ParamMode : std::uint8_t { None, In, Out, InOut, Variadic };

// How a parameter's default is introduced: DEFAULT expr, = expr, or DuckDB's
// := expr.
enum class DefaultSpelling : std::uint8_t { Default, Equals, Assign };

// [IN | OUT | INOUT | VARIADIC] [name] type [{DEFAULT | = | :=} expr]
struct FunctionParam {
  ParamMode mode = ParamMode::None;
  std::optional<Ident> name;
  std::optional<DataType> type;  // absent for a DuckDB macro's parameters, which are names
  Box<Expr> default_value;       // optional
  DefaultSpelling default_spelling = DefaultSpelling::Default;
  friend bool operator==(const FunctionParam&, const FunctionParam&) = default;
};

// The argument types after a routine's or operator's name that pick one
// overload: f(int, text), f(), agg(*), agg(x ORDER BY y), ===(int, int).
struct RoutineSignature {
  std::vector<FunctionParam> params;
  bool star = false;                    // agg(*)
  std::vector<FunctionParam> order_by;  // an ordered-set aggregate's ORDER BY arguments
  friend bool operator==(const RoutineSignature&, const RoutineSignature&) = default;
};

enum class FunctionReturns : std::uint8_t {
  None,   // a procedure, or a function whose OUT parameters give the result
  Type,   // RETURNS type
  SetOf,  // RETURNS SETOF type
  Table,  // RETURNS TABLE (name type, ...)
};

// The characteristics after the signature, and the body. The ones without a
// value are X(enumerator, spelling).
// clang-format off
#define KIVSQL_FUNCTION_FLAGS(X) \
  X(Immutable, "IMMUTABLE") X(Stable, "STABLE") X(Volatile, "VOLATILE") \
  X(Leakproof, "LEAKPROOF") X(NotLeakproof, "NOT LEAKPROOF") X(Strict, "STRICT") \
  X(CalledOnNullInput, "CALLED ON NULL INPUT") \
  X(ReturnsNullOnNullInput, "RETURNS NULL ON NULL INPUT") \
  X(SecurityDefiner, "SECURITY DEFINER") X(SecurityInvoker, "SECURITY INVOKER") \
  X(ExternalSecurityDefiner, "EXTERNAL SECURITY DEFINER") \
  X(ExternalSecurityInvoker, "EXTERNAL SECURITY INVOKER") \
  X(ParallelSafe, "PARALLEL SAFE") X(ParallelUnsafe, "PARALLEL UNSAFE") \
  X(ParallelRestricted, "PARALLEL RESTRICTED") X(Window, "WINDOW")
// clang-format on

// clang-format off
enum class FunctionOptionKind : std::uint8_t {
#define KIVSQL_FUNCTION_FLAG_ENUMERATOR(name, spelling) name,
  KIVSQL_FUNCTION_FLAGS(KIVSQL_FUNCTION_FLAG_ENUMERATOR)
#undef KIVSQL_FUNCTION_FLAG_ENUMERATOR
  Language,     // LANGUAGE name
  As,           // AS 'body' or AS 'object file', 'link symbol'
  Cost,         // COST n
  Rows,         // ROWS n
  Set,          // SET param {TO | =} value, ... | SET param FROM CURRENT
  Support,      // SUPPORT function
  Return,       // RETURN expr: the SQL-standard body
  BeginAtomic,  // BEGIN ATOMIC statement; ... END
  AsExpr,       // DuckDB's macro body, AS expr
  AsTable,      // DuckDB's table macro body, AS TABLE query
};
// clang-format on

// The spelling of a characteristic without a value ("PARALLEL SAFE"); empty
// for the others.
std::string_view function_flag_spelling(FunctionOptionKind kind);

struct FunctionOption {
  FunctionOptionKind kind = FunctionOptionKind::Immutable;
  ObjectName name;               // Language, Support; Set's parameter
  std::vector<Value> body;       // As: each string literal as written, dollar quotes and all
  Box<Expr> value;               // Cost, Rows, Return, AsExpr
  Box<Query> query;              // AsTable
  bool set_equals = false;       // Set: `= value`, not `TO value`
  bool from_current = false;     // Set: FROM CURRENT
  std::vector<Expr> set_values;  // Set
  std::vector<Box<Statement>> statements;  // BeginAtomic
  friend bool operator==(const FunctionOption&, const FunctionOption&) = default;
};

enum class Temporary : std::uint8_t;

// CREATE [OR REPLACE] {FUNCTION | PROCEDURE} name ([param, ...])
//   [RETURNS type | RETURNS SETOF type | RETURNS TABLE (name type, ...)]
//   characteristic ...
// and DuckDB's macros, CREATE [OR REPLACE] [TEMP] {MACRO | FUNCTION}
//   name ([param [:= default], ...]) AS {expr | TABLE query}.
struct CreateFunction {
  bool or_replace = false;
  bool procedure = false;
  bool macro = false;  // DuckDB CREATE MACRO
  Temporary temporary{};
  ObjectName name;
  std::vector<FunctionParam> params;
  FunctionReturns returns = FunctionReturns::None;
  DataType return_type;                     // Type, SetOf
  std::vector<FunctionParam> return_table;  // Table: named columns
  std::vector<FunctionOption> options;      // in the order written
  friend bool operator==(const CreateFunction&, const CreateFunction&) = default;
};

}  // namespace kivsql
