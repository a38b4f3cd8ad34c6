-- DuckDB's functions are macros: scalar macros over an expression, table
-- macros over a query, with defaults given by :=.
CREATE MACRO add(a, b) AS a + b;
CREATE MACRO add_default(a, b := 5) AS a + b;
CREATE OR REPLACE FUNCTION ifelse(cond, x, y) AS CASE WHEN cond THEN x ELSE y END;
CREATE TEMP MACRO one() AS (SELECT 1);
CREATE MACRO static_table() AS TABLE SELECT 'Hello' AS column1, 'World' AS column2;
CREATE MACRO dynamic_table(col1_value, col2_value) AS TABLE SELECT col1_value AS column1, col2_value AS column2;
CREATE MACRO typed_add(a INTEGER, b INTEGER) AS a + b;
