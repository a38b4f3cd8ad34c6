-- DROP in DuckDB.
DROP TABLE IF EXISTS staging.events;
DROP VIEW v1;
DROP SCHEMA IF EXISTS analytics CASCADE;
DROP SEQUENCE id_seq;
DROP INDEX IF EXISTS orders_customer_idx;
DROP TYPE mood;
DROP FUNCTION add_one;
