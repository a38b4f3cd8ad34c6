// SQL/JSON and SQL/XML forms: the nodes they parse into, the ordinary calls
// that stay calls, the errors, and the walk through their expressions.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kivsql/ast.h"
#include "kivsql/factory.h"
#include "kivsql/parser.h"
#include "kivsql/printer.h"
#include "kivsql/visitor.h"
#include "sql_test_util.h"

namespace kivsql {
namespace {

using testing::parse_expr_ok;
using testing::parse_one;

using testing::postgres;

// Wraps Expr::is<T> as a free function so that a FormCase row can name the expected node kind with
// a plain function pointer.
template <class T>
bool holds(const Expr& e) {
  return e.is<T>();
}

// One parse-and-print check: the input, a predicate that the parsed node must satisfy, and the
// text the printer must produce for it.
struct FormCase {
  std::string_view sql;
  // A non-capturing function pointer, so any holds<T> instantiation fits and the case tables can
  // stay aggregate arrays.
  bool (*node)(const Expr&);
  std::string_view printed;  // empty: as written
};

// Walks the half-open range [begin, end). Each case is parsed, its node kind is checked and it is
// printed back, so one table covers both the parser's choice of node and the printer's round trip.
void expect_forms(const FormCase* begin, const FormCase* end, const Dialect& dialect) {
  for (const FormCase* c = begin; c != end; ++c) {
    // parse_expr_ok records a failure and returns a default Expr when parsing fails, so a bad case
    // reports its node-kind and printing failures too instead of stopping the loop.
    const Expr e = parse_expr_ok(c->sql, dialect);
    // e.node.index() is the variant alternative that was actually produced, which tells which node
    // the parser chose when the predicate rejects it.
    EXPECT_TRUE(c->node(e)) << c->sql << " parsed as alternative " << e.node.index();
    // An empty printed field means the printer must reproduce the input exactly. Cases written
    // with lowercase keywords supply the uppercase text the printer emits instead.
    EXPECT_EQ(to_sql(e), c->printed.empty() ? c->sql : c->printed) << c->sql;
  }
}

// A call becomes an SQL/JSON node only when it uses the SQL/JSON syntax; the
// other calls of the same names (PostgreSQL's json_object(text[]), DuckDB's
// json_object(k, v, ...)) stay ordinary calls.
TEST(SqlJson, ParsesItsFormsAndLeavesOrdinaryCalls) {
  // Pairs in this table show where the line falls. JSON_ARRAY(1, 2) stays a call, but adding NULL
  // ON NULL or FORMAT JSON makes it a constructor. JSON_OBJECT() and json_object(k => 1) stay
  // calls. A third positional argument keeps JSON_VALUE a call, while RETURNING or ON EMPTY makes
  // it a path query. JSON_ARRAY(SELECT 1) stays a call until a clause such as ORDER BY or
  // RETURNING follows the subquery.
  const FormCase cases[] = {
      {"JSON_OBJECT('a': 1, 'b' VALUE 2)", holds<JsonConstructor>, ""},
      {"json_object(key 'a' value 1 absent on null)", holds<JsonConstructor>,
       "JSON_OBJECT(KEY 'a' VALUE 1 ABSENT ON NULL)"},
      {"JSON_OBJECT(key VALUE 1)", holds<JsonConstructor>, ""},  // a column named key
      {"JSON_OBJECT(key: 1, KEY (1 + 2) VALUE key)", holds<JsonConstructor>, ""},
      {"JSON_OBJECT(RETURNING JSONB)", holds<JsonConstructor>, ""},
      {"JSON_OBJECT('a': 1 WITH UNIQUE)", holds<JsonConstructor>, ""},
      {"json_object('a', 1)", holds<Function>, ""},
      {"json_object('{a,1}')", holds<Function>, ""},
      {"JSON_OBJECT()", holds<Function>, ""},
      {"json_object(k => 1)", holds<Function>, ""},
      {"JSON_ARRAY(1, 2)", holds<Function>, ""},
      {"JSON_ARRAY(1, 2 NULL ON NULL)", holds<JsonConstructor>, ""},
      {"JSON_ARRAY('[1]' FORMAT JSON)", holds<JsonConstructor>, ""},
      {"JSON_ARRAY(SELECT 1)", holds<Function>, ""},
      {"JSON_ARRAY(SELECT a FROM t ORDER BY a RETURNING JSONB)", holds<JsonConstructor>, ""},
      {"JSON_ARRAYAGG(x ORDER BY x)", holds<Function>, ""},
      {"JSON_ARRAYAGG(x ORDER BY x ABSENT ON NULL) FILTER (WHERE x > 0) OVER w",
       holds<JsonConstructor>, ""},
      {"JSON_OBJECTAGG(k: v RETURNING JSONB) OVER (PARTITION BY g)", holds<JsonConstructor>, ""},
      {"JSON('[1]' WITHOUT UNIQUE KEYS)", holds<JsonConstructor>, ""},
      {"JSON(t)", holds<Function>, ""},
      {"JSON_SERIALIZE(j RETURNING BYTEA)", holds<JsonConstructor>, ""},
      {"JSON_SCALAR(1)", holds<Function>, ""},
      {"JSON_VALUE(j, '$.a')", holds<Function>, ""},
      {"JSON_VALUE(j, '$.a', 3)", holds<Function>, ""},
      {"json_value(j, '$.a' returning int default 0 on empty error on error)", holds<JsonPathQuery>,
       "JSON_VALUE(j, '$.a' RETURNING INT DEFAULT 0 ON EMPTY ERROR ON ERROR)"},
      {"JSON_QUERY(j, '$' WITH CONDITIONAL ARRAY WRAPPER OMIT QUOTES ON SCALAR STRING)",
       holds<JsonPathQuery>, ""},
      {"JSON_QUERY(j FORMAT JSON, '$')", holds<JsonPathQuery>, ""},
      {"JSON_EXISTS(j, '$ ? (@ > $x)' PASSING 1 AS x UNKNOWN ON ERROR)", holds<JsonPathQuery>, ""},
      {"j IS NOT JSON OBJECT WITH UNIQUE KEYS", holds<IsJson>, ""},
      {"j IS JSON", holds<IsJson>, ""},
      {"JSON_OBJECT('a': 1)::TEXT", holds<Cast>, ""},
      {"j IS JSON AND k IS NOT JSON SCALAR", holds<BinaryOp>, ""},
      // A '::' after IS JSON casts the whole test, and prints so without parentheses.
      {"j IS JSON OBJECT::TEXT", holds<Cast>, ""},
      {"(j IS JSON)::TEXT", holds<Cast>, ""},
  };
  // Every case here uses the PostgreSQL dialect. OnlyInTheirDialects checks the same forms under
  // the other dialects.
  expect_forms(std::begin(cases), std::end(cases), postgres());
}

// Without the XML keywords, the same names stay calls. xmlelement(x) has no NAME, xmlforest(a, b)
// has no AS, and xmlconcat and xmlagg have no special syntax here at all.
TEST(SqlXml, ParsesItsFormsAndLeavesOrdinaryCalls) {
  const FormCase cases[] = {
      {"xmlelement(name a, xmlattributes(1 as b, c), 'x', d)", holds<XmlFunction>,
       "XMLELEMENT(NAME a, XMLATTRIBUTES(1 AS b, c), 'x', d)"},
      {"XMLELEMENT(NAME a, XMLELEMENT(NAME b))", holds<XmlFunction>, ""},
      {"xmlelement(x)", holds<Function>, ""},
      {"XMLFOREST(a AS x, b)", holds<XmlFunction>, ""},
      {"xmlforest(a, b)", holds<Function>, ""},
      {"XMLPARSE(CONTENT x STRIP WHITESPACE)", holds<XmlFunction>, ""},
      {"XMLSERIALIZE(DOCUMENT x AS TEXT NO INDENT)", holds<XmlFunction>, ""},
      {"XMLPI(NAME php, 'echo')", holds<XmlFunction>, ""},
      {"XMLROOT(x, VERSION NO VALUE, STANDALONE NO VALUE)", holds<XmlFunction>, ""},
      {"XMLROOT(x, VERSION '1.0', STANDALONE NO)", holds<XmlFunction>, ""},
      {"xmlexists('/a' passing by ref x by value)", holds<XmlFunction>,
       "XMLEXISTS('/a' PASSING BY REF x BY VALUE)"},
      {"xmlconcat(a, b)", holds<Function>, ""},
      {"xmlagg(x ORDER BY y)", holds<Function>, ""},
      {"x IS NOT DOCUMENT", holds<IsDocument>, ""},
      {"XMLPARSE(DOCUMENT x)::TEXT", holds<Cast>, ""},
      {"x IS DOCUMENT::TEXT", holds<Cast>, ""},
  };
  // The XML forms are checked under the same PostgreSQL dialect as the JSON forms.
  expect_forms(std::begin(cases), std::end(cases), postgres());
}

// Checks that the node keeps how each part was written. Each member records which of the three key
// syntaxes it used, the encoding keeps its spelling, and the null, uniqueness and RETURNING
// clauses are stored as fields for the printer.
TEST(SqlJson, MembersAndClausesKeepTheirSpelling) {
  const Expr e = parse_expr_ok(
      "JSON_OBJECT('a': 1, 'b' VALUE 2, KEY 'c' VALUE x FORMAT JSON ENCODING UTF8 "
      "NULL ON NULL WITHOUT UNIQUE KEYS RETURNING text FORMAT JSON)",
      postgres());
  // as<T> yields null when the expression holds another alternative. The ASSERT stops the test
  // before any member access through a null pointer.
  const auto* c = e.as<JsonConstructor>();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->members.size(), 3u);
  EXPECT_EQ(c->members[0].syntax, JsonKeySyntax::Colon);
  EXPECT_EQ(c->members[1].syntax, JsonKeySyntax::Value);
  EXPECT_EQ(c->members[2].syntax, JsonKeySyntax::KeyValue);
  // Both the FORMAT clause and its ENCODING are optional, so both are checked before the encoding
  // is read.
  ASSERT_TRUE(c->members[2].value.format && c->members[2].value.format->encoding);
  EXPECT_EQ(c->members[2].value.format->encoding->value, "UTF8");
  EXPECT_EQ(c->null_clause, JsonNullClause::NullOnNull);
  EXPECT_EQ(c->unique_keys, JsonUniqueKeys::WithoutUniqueKeys);
  ASSERT_TRUE(c->returning);
  EXPECT_TRUE(c->returning->format);

  // ON EMPTY and ON ERROR are stored separately. A DEFAULT behavior also carries the expression
  // that follows DEFAULT.
  const Expr q =
      parse_expr_ok("JSON_QUERY(j, '$' EMPTY ARRAY ON EMPTY DEFAULT '{}' ON ERROR)", postgres());
  const auto* query = q.as<JsonPathQuery>();
  ASSERT_NE(query, nullptr);
  ASSERT_TRUE(query->clauses.on_empty && query->clauses.on_error);
  EXPECT_EQ(query->clauses.on_empty->kind, JsonBehaviorKind::EmptyArray);
  EXPECT_EQ(query->clauses.on_error->kind, JsonBehaviorKind::Default);
  // Printing only the DEFAULT expression gives back the literal written after DEFAULT.
  EXPECT_EQ(to_sql(*query->clauses.on_error->value), "'{}'");
}

TEST(SqlJson, JsonTableColumnsNest) {
  const Statement s = parse_one(
      "SELECT * FROM JSON_TABLE(j, '$[*]' AS root COLUMNS (n FOR ORDINALITY, a int PATH '$.a' "
      "NULL ON EMPTY, e bool EXISTS, NESTED PATH '$.b[*]' AS b COLUMNS (x text FORMAT JSON "
      "WITH WRAPPER), NESTED '$.c' COLUMNS (y int)) ERROR ON ERROR) AS jt (n, a)",
      postgres());
  // std::get throws if the query body is not a plain SELECT, so a wrong parse surfaces as an
  // exception, not as a wrong member access.
  const auto& select = std::get<Select>(s.as<Query>()->body->node);
  // at(0) throws when FROM is empty. as<JsonTable> is null when the relation parsed as another
  // kind, which the ASSERT below catches.
  const auto* table = select.from.at(0).relation.as<JsonTable>();
  ASSERT_NE(table, nullptr);
  // path_name comes from AS root, on_error from the trailing ERROR ON ERROR, and alias from AS jt
  // (n, a).
  ASSERT_TRUE(table->path_name && table->on_error && table->alias);
  EXPECT_EQ(table->alias->columns.size(), 2u);
  // The five top-level columns are n, a, e and the two NESTED entries. The x and y columns sit
  // inside their NESTED column's own list and are not counted here.
  ASSERT_EQ(table->columns.size(), 5u);
  EXPECT_EQ(table->columns[0].kind, JsonTableColumnKind::Ordinality);
  EXPECT_EQ(table->columns[1].kind, JsonTableColumnKind::Value);
  EXPECT_TRUE(table->columns[1].clauses.on_empty);
  EXPECT_EQ(table->columns[2].kind, JsonTableColumnKind::Exists);
  const JsonTableColumn& nested = table->columns[3];
  EXPECT_EQ(nested.kind, JsonTableColumnKind::Nested);
  // path_keyword records whether PATH was written after NESTED. Column 3 wrote it and column 4
  // (NESTED '$.c') did not, so the printer can reproduce either.
  EXPECT_TRUE(nested.path_keyword);
  ASSERT_TRUE(nested.path_name);
  EXPECT_EQ(nested.path_name->value, "b");
  ASSERT_EQ(nested.columns.size(), 1u);
  // The nested x column keeps both its FORMAT JSON and its WITH WRAPPER clause.
  EXPECT_TRUE(nested.columns[0].format);
  EXPECT_EQ(nested.columns[0].clauses.wrapper, JsonWrapper::With);
  EXPECT_FALSE(table->columns[4].path_keyword);
}

TEST(SqlXml, XmlTableNamespacesAndColumns) {
  const Statement s = parse_one(
      "SELECT * FROM XMLTABLE(XMLNAMESPACES('u' AS x, DEFAULT 'd'), '/r' PASSING BY REF doc "
      "COLUMNS n FOR ORDINALITY, a int DEFAULT 0 NOT NULL PATH 'a') t",
      postgres());
  const auto& select = std::get<Select>(s.as<Query>()->body->node);
  const auto* table = select.from.at(0).relation.as<XmlTable>();
  ASSERT_NE(table, nullptr);
  // 'u' AS x carries a name, while the DEFAULT 'd' entry has none, so name is empty for it.
  ASSERT_EQ(table->namespaces.size(), 2u);
  EXPECT_TRUE(table->namespaces[0].name);
  EXPECT_FALSE(table->namespaces[1].name);
  // passing.before is the mode written before the document expression: BY REF before doc.
  EXPECT_EQ(table->passing.before, XmlPassingMode::ByRef);
  ASSERT_EQ(table->columns.size(), 2u);
  EXPECT_TRUE(table->columns[0].for_ordinality);
  // The options of column a are written as DEFAULT, NOT NULL, PATH and are expected back as PATH,
  // DEFAULT, NOT NULL. The alias also gains AS.
  EXPECT_EQ(table->columns[1].nullability, XmlNullability::NotNull);
  // The column options print in one order, whatever order they were written in.
  EXPECT_EQ(to_sql(s),
            "SELECT * FROM XMLTABLE(XMLNAMESPACES('u' AS x, DEFAULT 'd'), '/r' PASSING BY REF doc "
            "COLUMNS n FOR ORDINALITY, a INT PATH 'a' DEFAULT 0 NOT NULL) AS t");
}

// A table function that merely has the name stays a table function.
TEST(SqlJson, OtherTableFunctionsOfTheNameStayTables) {
  // Without COLUMNS, json_table(...) is read as an ordinary table function and yields a Table
  // relation, not a JsonTable.
  const Statement s = parse_one("SELECT * FROM json_table(x, '$') AS t", postgres());
  const auto& select = std::get<Select>(s.as<Query>()->body->node);
  EXPECT_TRUE(select.from.at(0).relation.is<Table>());
}

// Each text breaks one rule of the special forms. Examples are a missing value after the colon,
// KEY without VALUE, a comma pair mixed into the colon form, RETURNING without a type, DEFAULT
// without ON, ON ERROR before ON EMPTY, WITH ARRAY without WRAPPER, PASSING without AS, empty
// COLUMNS lists, XMLSERIALIZE without AS, an unknown STANDALONE value, and a namespace that is
// neither named nor DEFAULT.
TEST(SqlJsonXml, Errors) {
  for (std::string_view sql : {
           "SELECT JSON_OBJECT('a': )",
           "SELECT JSON_OBJECT(KEY 'a' 1)",
           "SELECT JSON_OBJECT('a': 1, 'b', 2)",
           "SELECT JSON_ARRAY(1 RETURNING)",
           "SELECT JSON_VALUE(j, '$' DEFAULT 1)",
           "SELECT JSON_VALUE(j, '$' ERROR ON ERROR NULL ON EMPTY)",
           "SELECT JSON_VALUE(j, '$' NULL ON NOTHING)",
           "SELECT JSON_QUERY(j, '$' WITH ARRAY)",
           "SELECT JSON_QUERY(j, '$' KEEP QUOTES ON SCALAR)",
           "SELECT JSON_EXISTS(j, '$' PASSING 1)",
           "SELECT * FROM JSON_TABLE(j, '$' COLUMNS ())",
           "SELECT * FROM JSON_TABLE(j, '$' COLUMNS (a int) EMPTY ON EMPTY)",
           "SELECT * FROM JSON_TABLE(j, '$' COLUMNS (NESTED PATH '$' COLUMNS))",
           "SELECT XMLSERIALIZE(CONTENT x)",
           "SELECT XMLROOT(x, VERSION '1', STANDALONE maybe)",
           "SELECT XMLELEMENT(NAME a, XMLATTRIBUTES())",
           "SELECT XMLEXISTS('/a' PASSING BY REF)",
           "SELECT * FROM XMLTABLE('/r' PASSING d COLUMNS)",
           "SELECT * FROM XMLTABLE(XMLNAMESPACES('u'), '/r' PASSING d COLUMNS a int)",
       }) {
    // parse_statements is used directly rather than parse_one, because the result must test false
    // instead of being recorded as a failure.
    EXPECT_FALSE(parse_statements(sql, postgres())) << sql;
  }
}

// The special forms belong to the dialects that have them; elsewhere the
// names are ordinary calls.
TEST(SqlJsonXml, OnlyInTheirDialects) {
  // The dialect pointer is dereferenced unchecked, so the name must be one that dialect_by_name
  // knows.
  const Dialect& mysql = *dialect_by_name("mysql");
  // MySQL refuses the colon form and IS JSON outright; they are not read back as ordinary calls.
  EXPECT_FALSE(parse_statements("SELECT JSON_OBJECT('a': 1)", mysql));
  EXPECT_FALSE(parse_statements("SELECT j IS JSON", mysql));
  EXPECT_TRUE(parse_expr_ok("JSON_OBJECT('a', 1)", mysql).is<Function>());
  // The same colon form and IS DOCUMENT parse as special nodes in each of these three dialects.
  for (std::string_view name : {"generic", "postgres", "duckdb"}) {
    const Dialect& dialect = *dialect_by_name(name);
    EXPECT_TRUE(parse_expr_ok("JSON_OBJECT('a': 1)", dialect).is<JsonConstructor>()) << name;
    EXPECT_TRUE(parse_expr_ok("x IS DOCUMENT", dialect).is<IsDocument>()) << name;
  }
}

// A call found to be ordinary is not tried as a special form again when the
// enclosing call is read again: nested ordinary calls take linear time, not
// time doubling with each level.
TEST(SqlJsonXml, NestedOrdinaryCallsAreReadOnce) {
  // At 40 levels, a cost that doubled per level would mean about 2^40 attempts and the test would
  // not finish, while linear reading completes at once.
  const int levels = 40;
  std::string arrays;
  std::string objects;
  std::string failing;
  for (int i = 0; i < levels; ++i) {
    arrays += "json_array(";
    objects += "json_object('k', ";
    // Every level ends with ", '$' x)", and the stray x after the last argument fits neither the
    // SQL/JSON syntax nor a call. So each level fails both readings, and the failing path must
    // also avoid rereading.
    failing += "json_value(j, ";
  }
  // With two levels, arrays is json_array(json_array(1)) and objects is json_object('k',
  // json_object('k', 1)).
  arrays += "1";
  objects += "1";
  failing += "'$'";
  for (int i = 0; i < levels; ++i) {
    arrays += ')';
    objects += ')';
    failing += ", '$' x)";
  }
  // No level uses the special syntax, so the outermost expression, and every one inside it, is an
  // ordinary Function.
  EXPECT_TRUE(parse_expr_ok(arrays, postgres()).is<Function>());
  EXPECT_TRUE(parse_expr_ok(objects, postgres()).is<Function>());
  // parse_expression is called directly because failure is expected; parse_expr_ok would record it
  // as a test failure.
  EXPECT_FALSE(parse_expression(failing, postgres()));
}

// Every expression slot of the new nodes is walked, by both walks: each `m`
// below is one slot.
TEST(SqlJsonXml, WalksReachEveryExpression) {
  // Each statement places the identifier m in every expression slot of the forms it uses,
  // including path strings written as expressions, so a slot that a walk skips changes the count.
  const std::string_view statements[] = {
      "SELECT JSON_OBJECT(m: m FORMAT JSON RETURNING jsonb), JSON_ARRAYAGG(m ORDER BY m "
      "RETURNING jsonb) FILTER (WHERE m) OVER (PARTITION BY m ORDER BY m), "
      "JSON_ARRAY(SELECT m RETURNING jsonb), JSON_ARRAY(m, m ABSENT ON NULL)",
      "SELECT JSON_QUERY(m FORMAT JSON, m PASSING m AS a RETURNING jsonb DEFAULT m ON EMPTY "
      "DEFAULT m ON ERROR), m IS JSON, m IS DOCUMENT",
      "SELECT XMLELEMENT(NAME a, XMLATTRIBUTES(m AS b), m), XMLROOT(m, VERSION m), "
      "XMLEXISTS(m PASSING m), XMLPARSE(CONTENT m), XMLFOREST(m AS c)",
      "SELECT 1 FROM JSON_TABLE(m, m PASSING m AS a COLUMNS (c int PATH m DEFAULT m ON EMPTY, "
      "NESTED PATH m COLUMNS (d int PATH m DEFAULT m ON ERROR)) ERROR ON ERROR), "
      "XMLTABLE(XMLNAMESPACES(m AS n), m PASSING m COLUMNS e int PATH m DEFAULT m)",
  };
  // Each count equals the number of m identifiers in its statement text. For example, the first is
  // 2 in JSON_OBJECT, 5 in JSON_ARRAYAGG with its FILTER and OVER, 1 in the subquery and 2 in the
  // last JSON_ARRAY, giving 10. A slot visited twice or missed breaks the count.
  const int expected[] = {10, 7, 8, 13};
  for (std::size_t i = 0; i < std::size(statements); ++i) {
    Statement s = parse_one(statements[i], postgres());
    int seen = 0;
    // The callback always returns Continue so that the walk goes on through the whole statement.
    visit_expressions(s, [&](const Expr& e) {
      const auto* id = e.as<Ident>();
      // Only identifiers spelled m are counted, so names such as a, b, jsonb or the column names
      // do not affect the tally.
      if (id && id->value == "m") ++seen;
      return VisitControl::Continue;
    });
    EXPECT_EQ(seen, expected[i]) << statements[i];
    // The rewrite replaces each m node in place through the Expr reference. Returning an empty
    // std::expected signals success, and any error value would stop the rewrite and make rewritten
    // false.
    auto rewritten = rewrite_expressions(s, [](Expr& e) -> std::expected<void, int> {
      const auto* id = e.as<Ident>();
      if (id && id->value == "m") e = make_identifier("z");
      return {};
    });
    ASSERT_TRUE(rewritten);
    // Every m in these texts follows a space or an opening parenthesis, so these two searches find
    // any m that the rewrite left behind.
    EXPECT_EQ(to_sql(s).find(" m"), std::string::npos) << to_sql(s);
    EXPECT_EQ(to_sql(s).find("(m"), std::string::npos) << to_sql(s);
  }
}

}  // namespace
}  // namespace kivsql
