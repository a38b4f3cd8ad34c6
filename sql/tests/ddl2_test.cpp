// View options and check options, ALTER SCHEMA / ALTER TYPE, triggers and
// roles: the printed forms and the statements refused.

#include <gtest/gtest.h>

#include <string>
#include <span>
#include <string_view>

#include "kivsql/ast.h"
#include "kivsql/parser.h"
#include "kivsql/printer.h"
#include "sql_test_util.h"

namespace kivsql {
namespace {

using testing::parse_one;

const Dialect& postgres() { return *dialect_by_name("postgres"); }

struct PrintCase {
  std::string_view sql;
  std::string_view printed;
};

void expect_printed(std::span<const PrintCase> cases) {
  for (const PrintCase& c : cases)
    EXPECT_EQ(to_sql(parse_one(c.sql, postgres())), c.printed) << c.sql;
}

void expect_refused(std::span<const std::string_view> statements) {
  for (std::string_view sql : statements)
    EXPECT_FALSE(parse_statements(sql, postgres()).has_value()) << sql;
}

TEST(Ddl2, ViewOptions) {
  const PrintCase cases[] = {
      {"create view v with (security_barrier=true, check_option = local) as select 1",
       "CREATE VIEW v WITH (security_barrier = TRUE, check_option = local) AS SELECT 1"},
      {"create or replace temp recursive view v (n) as select 1 with cascaded check option",
       "CREATE OR REPLACE TEMP RECURSIVE VIEW v (n) AS SELECT 1 WITH CASCADED CHECK OPTION"},
      {"create view v as select * from t where a > 0 with local check option",
       "CREATE VIEW v AS SELECT * FROM t WHERE a > 0 WITH LOCAL CHECK OPTION"},
      {"create view v as select 1 with check option",
       "CREATE VIEW v AS SELECT 1 WITH CHECK OPTION"},
  };
  expect_printed(cases);
  const std::string_view refused[] = {
      "CREATE VIEW v AS SELECT 1 WITH LOCAL OPTION",
      "CREATE VIEW v AS SELECT 1 WITH CHECK",
      "CREATE MATERIALIZED RECURSIVE VIEW v AS SELECT 1",
      "CREATE VIEW v WITH () AS SELECT 1",
  };
  expect_refused(refused);
}

}  // namespace
}  // namespace kivsql
