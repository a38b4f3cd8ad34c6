-- DROP in SQLite.
DROP INDEX IF EXISTS main.orders_customer_idx;
DROP TRIGGER orders_audit;
DROP VIEW IF EXISTS open_orders;
