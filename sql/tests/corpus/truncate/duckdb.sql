-- TRUNCATE in DuckDB.
TRUNCATE events;
TRUNCATE TABLE staging.events;
