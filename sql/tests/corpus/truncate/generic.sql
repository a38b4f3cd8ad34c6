-- TRUNCATE in generic SQL.
TRUNCATE TABLE orders;
TRUNCATE orders, order_items CASCADE;
