// Expression nodes of the syntax tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kivsql/box.h"
#include "kivsql/data_type.h"
#include "kivsql/ident.h"
#include "kivsql/location.h"
#include "kivsql/operator.h"
#include "kivsql/sql_json.h"
#include "kivsql/sql_xml.h"
#include "kivsql/value.h"
#include "kivsql/variant_node.h"

namespace kivsql {

// Expressions. `Expr` is a tagged union over the node structs below; children
// are held by value (Box for one child, std::vector for lists), so copying an
// Expr copies the whole tree and two trees compare equal when they have the
// same shape and text (spans are never compared). Copying, comparing and
// destroying trees of any depth is safe: deep trees continue on fresh stack
// segments. Include "kivsql/ast.h" to use these types: Query is defined there.

struct Expr;
struct Query;
struct FunctionArg;
struct OrderByExpr;
struct CaseWhen;
struct WindowType;
struct MapEntry;

// a.b.c
struct CompoundIdentifier {
  std::vector<Ident> parts;
  friend bool operator==(const CompoundIdentifier&, const CompoundIdentifier&) = default;
};

// DATE '2020-01-01', TIMESTAMP '...': a type name before a string literal.
struct TypedString {
  Box<DataType> type;  // boxed: it is rare, and would make every Expr larger
  Value value;
  friend bool operator==(const TypedString&, const TypedString&) = default;
};

// Explicit parentheses as written: (e).
struct Nested {
  Box<Expr> expr;
  friend bool operator==(const Nested&, const Nested&) = default;
};

struct UnaryOp {
  UnaryOperator op;
  Box<Expr> expr;
  friend bool operator==(const UnaryOp&, const UnaryOp&) = default;
};

struct BinaryOp {
  Box<Expr> left;
  BinaryOperator op;
  Box<Expr> right;
  std::string custom_op;  // op == Custom: the operator as printed, e.g. "OPERATOR(pg_catalog.+)"
  friend bool operator==(const BinaryOp&, const BinaryOp&) = default;
};

enum class IsTest : std::uint8_t { Null, True, False, Unknown, Normalized };

// The Unicode normal form of IS [NOT] [form] NORMALIZED; Default when unnamed.
enum class NormalForm : std::uint8_t { Default, Nfc, Nfd, Nfkc, Nfkd };

// x IS [NOT] NULL / TRUE / FALSE / UNKNOWN / [NFC | NFD | NFKC | NFKD] NORMALIZED
struct IsCheck {
  Box<Expr> expr;
  IsTest test = IsTest::Null;
  bool negated = false;
  NormalForm form = NormalForm::Default;  // with IsTest::Normalized only
  friend bool operator==(const IsCheck&, const IsCheck&) = default;
};

// a IS [NOT] DISTINCT FROM b
struct IsDistinctFrom {
  Box<Expr> left;
  Box<Expr> right;
  bool negated = false;
  friend bool operator==(const IsDistinctFrom&, const IsDistinctFrom&) = default;
};

// x [NOT] IN (a, b, ...)
struct InList {
  Box<Expr> expr;
  std::vector<Expr> list;
  bool negated = false;
  friend bool operator==(const InList&, const InList&) = default;
};

// x [NOT] IN (SELECT ...)
struct InSubquery {
  Box<Expr> expr;
  Box<Query> subquery;
  bool negated = false;
  friend bool operator==(const InSubquery&, const InSubquery&) = default;
};

// x [NOT] IN UNNEST(array)
struct InUnnest {
  Box<Expr> expr;
  Box<Expr> array;
  bool negated = false;
  friend bool operator==(const InUnnest&, const InUnnest&) = default;
};

// x [NOT] BETWEEN low AND high
struct Between {
  Box<Expr> expr;
  bool negated = false;
  Box<Expr> low;
  Box<Expr> high;
  friend bool operator==(const Between&, const Between&) = default;
};

enum class LikeKind : std::uint8_t { Like, ILike, SimilarTo, Regexp, RLike, Glob };

// x [NOT] LIKE pattern [ESCAPE e], and ILIKE, SIMILAR TO, REGEXP, RLIKE, GLOB.
struct Like {
  LikeKind kind = LikeKind::Like;
  bool negated = false;
  Box<Expr> expr;
  Box<Expr> pattern;
  Box<Expr> escape;  // optional
  friend bool operator==(const Like&, const Like&) = default;
};

enum class Quantifier : std::uint8_t { Any, Some, All };

// x op ANY (subquery or array), x op ALL (...)
struct QuantifiedComparison {
  Box<Expr> left;
  BinaryOperator op;
  Quantifier quantifier = Quantifier::Any;
  Box<Expr> right;  // a Subquery node, or an array expression
  friend bool operator==(const QuantifiedComparison&, const QuantifiedComparison&) = default;
};

// [NOT] EXISTS (query)
struct Exists {
  Box<Query> subquery;
  bool negated = false;
  friend bool operator==(const Exists&, const Exists&) = default;
};

// A scalar subquery: (SELECT ...)
struct Subquery {
  Box<Query> query;
  friend bool operator==(const Subquery&, const Subquery&) = default;
};

enum class DuplicateTreatment : std::uint8_t { None, Distinct, All };
enum class NullTreatment : std::uint8_t { None, IgnoreNulls, RespectNulls };

enum class FunctionArgsKind : std::uint8_t {
  None,      // CURRENT_TIMESTAMP: no parentheses at all
  List,      // f(a, b)
  Subquery,  // f(SELECT ...)
};

// What stands between a call's parentheses.
struct FunctionArgs {
  FunctionArgsKind kind = FunctionArgsKind::List;
  DuplicateTreatment duplicate = DuplicateTreatment::None;  // f(DISTINCT x)
  std::vector<FunctionArg> args;
  NullTreatment null_treatment = NullTreatment::None;  // f(x IGNORE NULLS)
  std::vector<OrderByExpr> order_by;                   // f(x ORDER BY y)
  Box<Expr> limit;                                     // f(x LIMIT n), optional
  Box<Query> subquery;                                 // kind == Subquery
  friend bool operator==(const FunctionArgs&, const FunctionArgs&) = default;
};

// The parts of a call that only some dialects have, kept apart so that
// every other call (and every Expr) stays small.
struct DialectCallParts {
  // ClickHouse parametric aggregates: quantile(0.9)(x) holds (0.9) here and
  // (x) in the call's `args`.
  std::optional<FunctionArgs> parameters;
  Box<Expr> separator;                // MySQL GROUP_CONCAT(x SEPARATOR ', '), optional
  std::optional<ObjectName> charset;  // MySQL CONVERT(x USING utf8mb4)
  friend bool operator==(const DialectCallParts&, const DialectCallParts&) = default;
};

// A function call. Parsed calls span from the first character of the name
// (its opening quote when quoted) to just past the closing parenthesis.
struct Function {
  ObjectName name;
  FunctionArgs args;
  std::vector<OrderByExpr> within_group;               // WITHIN GROUP (ORDER BY ...)
  Box<Expr> filter;                                    // FILTER (WHERE ...), optional
  NullTreatment null_treatment = NullTreatment::None;  // f(x) IGNORE NULLS
  Box<WindowType> over;                                // OVER (...) or OVER w, optional
  Box<DialectCallParts> dialect_parts;                 // optional
  Span span;

  // True when the call has a parenthesised list whose arguments are all
  // unnamed expressions (no wildcard, no field alias), and nothing else
  // changes its meaning (no parameter list, SEPARATOR or USING).
  bool has_positional_args() const;

  // Compares everything but the span.
  friend bool operator==(const Function& a, const Function& b);
};

// CASE [operand] WHEN ... THEN ... [ELSE ...] END
struct Case {
  Box<Expr> operand;  // optional
  std::vector<CaseWhen> branches;
  Box<Expr> else_result;  // optional
  friend bool operator==(const Case&, const Case&) = default;
};

enum class CastKind : std::uint8_t {
  Cast,         // CAST(e AS T)
  TryCast,      // TRY_CAST(e AS T)
  SafeCast,     // SAFE_CAST(e AS T)
  DoubleColon,  // e::T
};

struct Cast {
  CastKind kind = CastKind::Cast;
  Box<Expr> expr;
  DataType type;
  Box<Expr> format;  // CAST(e AS T FORMAT 'fmt'), optional
  friend bool operator==(const Cast&, const Cast&) = default;
};

// INTERVAL '1' DAY, INTERVAL '1-2' YEAR TO MONTH, INTERVAL '1 day'.
// Date-time fields are keywords and are stored upper-cased.
struct Interval {
  Box<Expr> value;
  std::optional<Ident> leading_field;
  std::optional<std::uint64_t> leading_precision;
  std::optional<Ident> last_field;
  std::optional<std::uint64_t> fractional_seconds_precision;
  friend bool operator==(const Interval&, const Interval&) = default;
};

enum class ExtractSyntax : std::uint8_t { From, Comma };

// EXTRACT(YEAR FROM x); the field is stored upper-cased unless quoted.
struct Extract {
  Ident field;
  ExtractSyntax syntax = ExtractSyntax::From;
  Box<Expr> expr;
  friend bool operator==(const Extract&, const Extract&) = default;
};

// SUBSTRING(x FROM a FOR b), or SUBSTRING(x, a, b) when `commas`, or
// SUBSTRING(x SIMILAR pattern ESCAPE e) when `similar`: then `from` holds the
// pattern and `length` the escape.
struct Substring {
  Box<Expr> expr;
  Box<Expr> from;    // optional
  Box<Expr> length;  // optional
  bool commas = false;
  bool similar = false;
  friend bool operator==(const Substring&, const Substring&) = default;
};

enum class TrimWhere : std::uint8_t { None, Both, Leading, Trailing };

// TRIM([BOTH|LEADING|TRAILING] [what FROM] x), or TRIM(x, chars).
struct Trim {
  TrimWhere where = TrimWhere::None;
  Box<Expr> what;  // optional
  Box<Expr> expr;
  std::vector<Expr> characters;  // the comma form
  friend bool operator==(const Trim&, const Trim&) = default;
};

// POSITION(needle IN haystack)
struct Position {
  Box<Expr> needle;
  Box<Expr> haystack;
  friend bool operator==(const Position&, const Position&) = default;
};

// x AT TIME ZONE zone
struct AtTimeZone {
  Box<Expr> timestamp;
  Box<Expr> zone;
  friend bool operator==(const AtTimeZone&, const AtTimeZone&) = default;
};

// x COLLATE name
struct Collate {
  Box<Expr> expr;
  ObjectName collation;
  friend bool operator==(const Collate&, const Collate&) = default;
};

// ARRAY[a, b] when `keyword`, else [a, b]; BigQuery ARRAY<T>[a, b] when
// `type` (the whole array type) is set.
struct Array {
  std::vector<Expr> elements;
  bool keyword = false;
  Box<DataType> type;  // optional
  friend bool operator==(const Array&, const Array&) = default;
};

// x[i], or the slice x[lower:upper] / x[lower:upper:stride] when `slice`.
struct Subscript {
  Box<Expr> expr;
  bool slice = false;
  Box<Expr> index;   // the index, or the slice's lower bound (optional in a slice)
  Box<Expr> upper;   // optional
  Box<Expr> stride;  // optional
  friend bool operator==(const Subscript&, const Subscript&) = default;
};

// x.field after an expression that is not a plain name: (x).f, a[1].f
struct FieldAccess {
  Box<Expr> expr;
  Ident field;
  friend bool operator==(const FieldAccess&, const FieldAccess&) = default;
};

// (a, b, ...)
struct Tuple {
  std::vector<Expr> elements;
  friend bool operator==(const Tuple&, const Tuple&) = default;
};

enum class GroupingKind : std::uint8_t { GroupingSets, Cube, Rollup };

// GROUPING SETS ((a, b), a, ()), CUBE (a, b), ROLLUP (a, (b, c)): each set is
// a list; a one-element set prints without parentheses.
struct Grouping {
  GroupingKind kind = GroupingKind::GroupingSets;
  std::vector<std::vector<Expr>> sets;
  friend bool operator==(const Grouping&, const Grouping&) = default;
};

// x -> body, (x, y) -> body
struct Lambda {
  std::vector<Ident> params;
  bool parenthesized = false;
  Box<Expr> body;
  friend bool operator==(const Lambda&, const Lambda&) = default;
};

// Snowflake / Databricks semi-structured access: v:key (then .f and [i]
// follow as FieldAccess and Subscript nodes).
struct JsonAccess {
  Box<Expr> expr;
  Ident key;
  friend bool operator==(const JsonAccess&, const JsonAccess&) = default;
};

// DuckDB {'a': 1, 'b': 2} struct literals, and MAP {k: v} when `map_keyword`.
struct MapLiteral {
  std::vector<MapEntry> entries;
  bool map_keyword = false;
  friend bool operator==(const MapLiteral&, const MapLiteral&) = default;
};

// A prefix operator known by its text: PostgreSQL's @ x, |/ x, # x, and
// OPERATOR(pg_catalog.-) x.
struct CustomUnaryOp {
  std::string op;
  Box<Expr> expr;
  friend bool operator==(const CustomUnaryOp&, const CustomUnaryOp&) = default;
};

// OVERLAY(x PLACING y FROM start [FOR length])
struct Overlay {
  Box<Expr> expr;
  Box<Expr> placing;
  Box<Expr> from;
  Box<Expr> length;  // optional
  friend bool operator==(const Overlay&, const Overlay&) = default;
};

// t.* inside an expression, for the whole row: (t.*)::text, ROW(t.*) = x;
// or (x).*, every field of a composite value, when `expr` is set.
struct QualifiedWildcard {
  ObjectName qualifier;
  Box<Expr> expr;  // optional
  friend bool operator==(const QualifiedWildcard&, const QualifiedWildcard&) = default;
};

// The alternatives of Expr. Leaves come first: kLeafKinds counts them.
using ExprNode =
    std::variant<Ident, CompoundIdentifier, Value, TypedString,  // leaves
                 Nested, UnaryOp, BinaryOp, IsCheck, IsDistinctFrom, InList, InSubquery, InUnnest,
                 Between, Like, QuantifiedComparison, Exists, Subquery, Function, Case, Cast,
                 Interval, Extract, Substring, Trim, Position, AtTimeZone, Collate, Array,
                 Subscript, FieldAccess, Tuple, Grouping, Lambda, JsonAccess, MapLiteral,
                 JsonConstructor, JsonPathQuery, IsJson, XmlFunction, IsDocument, CustomUnaryOp,
                 Overlay, QualifiedWildcard>;

inline constexpr std::size_t kLeafExprKinds = 4;

struct Expr : VariantAccess<Expr> {
  ExprNode node;

  Expr();  // the NULL literal
  template <class T>
  requires is_variant_alternative<std::remove_cvref_t<T>, ExprNode>::value Expr(T&& alternative)
      : node(std::forward<T>(alternative)) {}  // NOLINT: implicit

  Expr(const Expr& other);
  Expr(Expr&& other) noexcept;
  Expr& operator=(const Expr& other);
  Expr& operator=(Expr&& other) noexcept;
  ~Expr();

  bool is_leaf() const { return node.index() < kLeafExprKinds; }

  friend bool operator==(const Expr& a, const Expr& b);
};

// name => value, name := value (where the dialect allows it), name = value.
enum class ArgOperator : std::uint8_t { RightArrow, Assign, Equals };
enum class FunctionArgKind : std::uint8_t { Expr, Wildcard, QualifiedWildcard };

// One argument of a call or of a table function.
struct FunctionArg {
  std::optional<Ident> name;  // a named argument
  ArgOperator op = ArgOperator::RightArrow;
  FunctionArgKind kind = FunctionArgKind::Expr;
  Expr expr;                   // kind == Expr
  ObjectName qualifier;        // kind == QualifiedWildcard: t.*
  std::optional<Ident> alias;  // STRUCT(1 AS a): a field name after the value
  bool variadic = false;  // PostgreSQL's f(VARIADIC arr): the array spreads over the parameters

  bool is_positional() const {
    return !name && !alias && !variadic && kind == FunctionArgKind::Expr;
  }
  friend bool operator==(const FunctionArg&, const FunctionArg&) = default;
};

struct OrderByExpr {
  Expr expr;
  std::optional<bool> asc;          // ASC / DESC as written
  std::optional<bool> nulls_first;  // NULLS FIRST / NULLS LAST as written
  bool with_fill = false;           // ClickHouse WITH FILL
  std::string using_operator;       // PostgreSQL USING op, as written ("<", "OPERATOR(s.<)")
  friend bool operator==(const OrderByExpr&, const OrderByExpr&) = default;
};

struct MapEntry {
  Expr key;
  Expr value;
  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};

struct CaseWhen {
  Expr condition;
  Expr result;
  friend bool operator==(const CaseWhen&, const CaseWhen&) = default;
};

enum class WindowFrameUnits : std::uint8_t { Rows, Range, Groups };
enum class WindowFrameBoundKind : std::uint8_t { CurrentRow, Preceding, Following };

struct WindowFrameBound {
  WindowFrameBoundKind kind = WindowFrameBoundKind::CurrentRow;
  Box<Expr> offset;  // empty: UNBOUNDED
  friend bool operator==(const WindowFrameBound&, const WindowFrameBound&) = default;
};

enum class WindowFrameExclusion : std::uint8_t { None, CurrentRow, Group, Ties, NoOthers };

// ROWS start, or ROWS BETWEEN start AND end.
struct WindowFrame {
  WindowFrameUnits units = WindowFrameUnits::Rows;
  WindowFrameBound start;
  std::optional<WindowFrameBound> end;
  WindowFrameExclusion exclusion = WindowFrameExclusion::None;  // EXCLUDE CURRENT ROW, ...
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// ([base_window] [PARTITION BY ...] [ORDER BY ...] [frame])
struct WindowSpec {
  std::optional<Ident> base_window;
  std::vector<Expr> partition_by;
  std::vector<OrderByExpr> order_by;
  std::optional<WindowFrame> frame;
  friend bool operator==(const WindowSpec&, const WindowSpec&) = default;
};

// OVER w when `name` is set, else OVER (spec).
struct WindowType {
  std::optional<Ident> name;
  WindowSpec spec;
  friend bool operator==(const WindowType&, const WindowType&) = default;
};

}  // namespace kivsql
