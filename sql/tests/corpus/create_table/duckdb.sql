-- CREATE TABLE forms DuckDB shares with PostgreSQL.
CREATE TABLE t (
  id int PRIMARY KEY,
  parent int REFERENCES t (id),
  name text COLLATE nocase,
  total double GENERATED ALWAYS AS (id * 2) STORED,
  CHECK (id > 0)
);
CREATE TEMP TABLE s (a int) ON COMMIT PRESERVE ROWS;
CREATE TABLE u AS SELECT * FROM t WITH NO DATA;
