-- TRUNCATE in Snowflake.
TRUNCATE TABLE IF EXISTS analytics.staging.events;
TRUNCATE orders;
