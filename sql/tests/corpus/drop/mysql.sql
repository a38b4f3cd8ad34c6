-- DROP in MySQL, including an index named on its table.
DROP TEMPORARY TABLE IF EXISTS tmp_orders;
DROP DATABASE IF EXISTS shop_archive;
DROP SCHEMA reporting;
DROP INDEX orders_customer_idx ON orders;
DROP FUNCTION IF EXISTS add_tax;
DROP PROCEDURE refresh_totals;
DROP TRIGGER IF EXISTS orders_audit;
