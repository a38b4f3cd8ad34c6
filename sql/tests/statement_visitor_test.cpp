// Both walks reach the expressions of the statement clauses PostgreSQL adds:
// DML targets and WITH, CREATE TABLE's options, ALTER TABLE's actions and
// EXPLAIN's options.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kivsql/ast.h"
#include "kivsql/printer.h"
#include "kivsql/visitor.h"
#include "sql_test_util.h"

namespace kivsql {
namespace {

using testing::parse_one;

// A call printed with the name grad marks the one clause each statement tests. The name is
// compared in its printed form, so the check does not depend on how the name is stored.
bool is_marker(const Expr& e) {
  const auto* f = e.as<Function>();
  return f && to_sql(f->name) == "grad";
}

// Each statement puts one grad(x) into a different clause. The read-only walk must reach it, and
// the mutating walk must replace it, so a clause that only one walk covers fails here.
TEST(StatementVisitor, BothWalksReachEveryClause) {
  const Dialect& pg = *dialect_by_name("postgres");
  for (std::string_view text : {
           "WITH c AS (SELECT grad(x) FROM s) INSERT INTO t SELECT * FROM c",
           "WITH c AS (SELECT grad(x) FROM s) UPDATE t SET a = 1",
           "WITH c AS (SELECT grad(x) FROM s) DELETE FROM t",
           "UPDATE t SET e[grad(x)] = 1",
           "UPDATE t SET (a, e[grad(x)]) = (1, 2)",
           "INSERT INTO t (e[grad(x)]) VALUES (1)",
           "INSERT INTO t VALUES (1) ON CONFLICT ((grad(x))) DO NOTHING",
           "INSERT INTO t VALUES (1) ON CONFLICT (a) WHERE a > grad(x) DO NOTHING",
           "CREATE TABLE t (a INT GENERATED ALWAYS AS (grad(x)) STORED)",
           "CREATE TABLE t (a INT GENERATED ALWAYS AS IDENTITY (START WITH grad(x)))",
           "CREATE TABLE t (a INT, EXCLUDE USING gist ((grad(x)) WITH &&))",
           "CREATE TABLE t (a INT, EXCLUDE (a WITH =) WHERE (a > grad(x)))",
           "CREATE TABLE t (a INT) PARTITION BY RANGE ((grad(x)))",
           "CREATE TABLE t PARTITION OF p FOR VALUES IN (grad(x))",
           "CREATE TABLE t PARTITION OF p FOR VALUES FROM (0) TO (grad(x))",
           "CREATE TABLE t PARTITION OF p FOR VALUES WITH (MODULUS 2, REMAINDER grad(x))",
           "CREATE TABLE t (a INT) WITH (fillfactor = grad(x))",
           "ALTER TABLE t ADD COLUMN a INT DEFAULT grad(x)",
           "ALTER TABLE t ADD CONSTRAINT c CHECK (grad(x) > 0)",
           "ALTER TABLE t ALTER COLUMN a TYPE INT USING grad(x)",
           "ALTER TABLE t ALTER COLUMN a SET DEFAULT grad(x)",
           "ALTER TABLE t ALTER COLUMN a SET EXPRESSION AS (grad(x))",
           "ALTER TABLE t ALTER COLUMN a SET (n_distinct = grad(x))",
           "ALTER TABLE t ALTER COLUMN a ADD GENERATED ALWAYS AS IDENTITY (START grad(x))",
           "ALTER TABLE t ALTER COLUMN a RESTART WITH grad(x)",
           "ALTER TABLE t SET (fillfactor = grad(x))",
           "ALTER TABLE t ATTACH PARTITION p FOR VALUES IN (grad(x))",
           "EXPLAIN (ANALYZE grad(x)) SELECT 1",
       }) {
    Statement s = parse_one(text, pg);
    // A Stop result shows that the walk reached the marker and passed the callback's Stop back out
    // as its own result.
    EXPECT_EQ(visit_expressions(s,
                                [](const Expr& e) {
                                  return is_marker(e) ? VisitControl::Stop : VisitControl::Continue;
                                }),
              VisitControl::Stop)
        << text;
    auto rewritten = rewrite_expressions(s, [](Expr& e) -> std::expected<void, int> {
      // The whole grad(x) call becomes the identifier d, so any grad left in the printed text
      // means the rewrite missed that clause.
      if (is_marker(e)) e = make_identifier("d");
      return {};
    });
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(to_sql(s).find("grad"), std::string::npos) << to_sql(s);
  }
}

}  // namespace
}  // namespace kivsql
