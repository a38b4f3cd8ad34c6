-- TRUNCATE in MySQL.
TRUNCATE TABLE orders;
TRUNCATE order_items;
