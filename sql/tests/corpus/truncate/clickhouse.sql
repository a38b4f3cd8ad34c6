-- TRUNCATE in ClickHouse.
TRUNCATE TABLE IF EXISTS db.events;
