-- DROP in Snowflake.
DROP DATABASE IF EXISTS analytics;
DROP SCHEMA analytics.staging CASCADE;
DROP SEQUENCE order_seq;
DROP FUNCTION add_one(NUMBER);
