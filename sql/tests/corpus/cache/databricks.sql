CACHE TABLE orders;
CACHE LAZY TABLE orders;
CACHE TABLE big_orders AS SELECT * FROM orders WHERE total > 100;
CACHE TABLE recent OPTIONS ('storageLevel' = 'DISK_ONLY') SELECT * FROM orders;
UNCACHE TABLE orders;
UNCACHE TABLE IF EXISTS big_orders;
