// Syntax-tree nodes: stack-safe copy, compare and destroy, spellings, and builders for code.

#include "kivsql/ast.h"

#include <array>

#include "kiv_support/stack.h"

namespace kivsql {

// --- Deep trees --------------------------------------------------------------
// Copying, comparing and destroying recurse once per level of the tree. A
// chain of 100,000 operators is 100,000 levels, so each Expr and SetExpr level
// makes sure there is stack for the next before it recurses.

namespace {

template <class Node>
Node copy_guarded(const Node& node) {
  return kiv_support::run_with_sufficient_stack([&]() -> Node { return node; });
}

// With stack to spare, the caller destroys `node` as usual (each child level
// checks again). Otherwise the children move out and are destroyed on a fresh
// segment; what stays behind is a moved-from shell that does not recurse.
template <class Node>
void destroy_guarded(Node& node) {
  if (kiv_support::remaining_stack() >= kiv_support::kStackRedZone) [[likely]]
    return;
  kiv_support::run_with_sufficient_stack([&] { Node doomed(std::move(node)); });
}

}  // namespace

Expr::Expr() : node(std::in_place_type<Value>) {}
Expr::Expr(const Expr& other) : node(other.is_leaf() ? other.node : copy_guarded(other.node)) {}
Expr::Expr(Expr&& other) noexcept : node(std::move(other.node)) {}

Expr& Expr::operator=(const Expr& other) {
  if (this != &other) *this = Expr(other);
  return *this;
}

Expr& Expr::operator=(Expr&& other) noexcept {
  // A leaf has no children, so `other` cannot live inside it.
  if (is_leaf()) {
    node = std::move(other.node);
    return *this;
  }
  // `other` may be a child of this node: move it out before the old tree goes.
  Expr incoming(std::move(other));
  if (!is_leaf()) destroy_guarded(node);
  node = std::move(incoming.node);  // destroys what is left of the old tree
  return *this;
}

Expr::~Expr() {
  if (!is_leaf()) destroy_guarded(node);
}

bool operator==(const Expr& a, const Expr& b) {
  if (a.node.index() != b.node.index()) return false;
  if (a.is_leaf()) return a.node == b.node;
  return kiv_support::run_with_sufficient_stack([&] { return a.node == b.node; });
}

SetExpr::SetExpr() : node(std::in_place_type<Select>) {}
SetExpr::SetExpr(const SetExpr& other) : node(copy_guarded(other.node)) {}
SetExpr::SetExpr(SetExpr&& other) noexcept : node(std::move(other.node)) {}

SetExpr& SetExpr::operator=(const SetExpr& other) {
  if (this != &other) *this = SetExpr(other);
  return *this;
}

SetExpr& SetExpr::operator=(SetExpr&& other) noexcept {
  SetExpr incoming(std::move(other));
  destroy_guarded(node);
  node = std::move(incoming.node);
  return *this;
}

SetExpr::~SetExpr() { destroy_guarded(node); }

bool operator==(const SetExpr& a, const SetExpr& b) {
  return kiv_support::run_with_sufficient_stack([&] { return a.node == b.node; });
}

bool operator==(const Function& a, const Function& b) {
  return a.name == b.name && a.args == b.args && a.within_group == b.within_group &&
         a.filter == b.filter && a.null_treatment == b.null_treatment && a.over == b.over &&
         a.dialect_parts == b.dialect_parts;
}

bool Function::has_positional_args() const {
  // A parametric call, quantile(0.9)(x), is not a plain call of x; nor is
  // GROUP_CONCAT(x SEPARATOR s) or CONVERT(x USING c).
  if (args.kind != FunctionArgsKind::List || dialect_parts) return false;
  for (const FunctionArg& arg : args.args)
    if (!arg.is_positional()) return false;
  return true;
}

// --- Names and spellings -----------------------------------------------------

Ident make_ident(std::string_view value, QuoteStyle quote) {
  return Ident{std::string(value), quote, Span{}};
}

ObjectName make_object_name(std::string_view name) { return ObjectName{{make_ident(name)}}; }

std::string_view data_type_name(DataTypeKind kind) {
  static constexpr std::array kNames = {
#define KIVSQL_DATA_TYPE_NAME(name, spelling, suffix) std::string_view(spelling),
      KIVSQL_DATA_TYPES(KIVSQL_DATA_TYPE_NAME)
#undef KIVSQL_DATA_TYPE_NAME
  };
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view operator_spelling(BinaryOperator op) {
  static constexpr std::array kSpellings = {
#define KIVSQL_BINARY_OPERATOR_SPELLING(name, spelling) std::string_view(spelling),
      KIVSQL_BINARY_OPERATORS(KIVSQL_BINARY_OPERATOR_SPELLING)
#undef KIVSQL_BINARY_OPERATOR_SPELLING
  };
  return kSpellings[static_cast<std::size_t>(op)];
}

std::string_view operator_spelling(UnaryOperator op) {
  switch (op) {
    case UnaryOperator::Plus: return "+";
    case UnaryOperator::Minus: return "-";
    case UnaryOperator::Not: return "NOT";
    case UnaryOperator::BitwiseNot: return "~";
    case UnaryOperator::Prior: return "PRIOR";
  }
  return "";
}

DataType make_data_type(DataTypeKind kind) {
  DataType type;
  type.kind = kind;
  return type;
}

// --- Literals ----------------------------------------------------------------

Value make_number_value(std::string_view text) {
  Value v;
  v.kind = ValueKind::Number;
  v.text = std::string(text);
  return v;
}

Value make_string_value(std::string_view text) {
  Value v;
  v.kind = ValueKind::String;
  v.text = std::string(text);
  return v;
}

Value make_boolean_value(bool value) {
  Value v;
  v.kind = ValueKind::Boolean;
  v.boolean = value;
  return v;
}

Value make_null_value() { return Value{}; }

// --- Expressions built in code -----------------------------------------------

Expr make_identifier(std::string_view name, QuoteStyle quote) { return make_ident(name, quote); }

Expr make_compound_identifier(std::initializer_list<std::string_view> parts) {
  CompoundIdentifier id;
  for (std::string_view part : parts) id.parts.push_back(make_ident(part));
  return id;
}

Expr make_number(std::string_view text) { return make_number_value(text); }
Expr make_string(std::string_view text) { return make_string_value(text); }
Expr make_boolean(bool value) { return make_boolean_value(value); }
Expr make_null() { return make_null_value(); }
Expr make_nested(Expr inner) { return Nested{std::move(inner)}; }
Expr make_unary(UnaryOperator op, Expr operand) { return UnaryOp{op, std::move(operand)}; }

Expr make_binary(Expr left, BinaryOperator op, Expr right) {
  return BinaryOp{std::move(left), op, std::move(right), {}};
}

Expr make_function(std::string_view name, std::vector<Expr> args) {
  Function call;
  call.name = make_object_name(name);
  call.args.args.reserve(args.size());
  for (Expr& arg : args) {
    FunctionArg a;
    a.expr = std::move(arg);
    call.args.args.push_back(std::move(a));
  }
  return call;
}

Expr make_cast(Expr operand, DataType type, CastKind kind) {
  Cast cast;
  cast.kind = kind;
  cast.expr = std::move(operand);
  cast.type = std::move(type);
  return cast;
}

Expr make_cast(Expr operand, DataTypeKind type, CastKind kind) {
  return make_cast(std::move(operand), make_data_type(type), kind);
}

Expr make_case(Box<Expr> operand, std::vector<CaseWhen> branches, Box<Expr> else_result) {
  Case c;
  c.operand = std::move(operand);
  c.branches = std::move(branches);
  c.else_result = std::move(else_result);
  return c;
}

}  // namespace kivsql
