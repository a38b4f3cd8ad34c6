COPY orders FROM 'orders.csv' (HEADER, DELIMITER ',');
COPY orders TO 'orders.parquet' (FORMAT parquet, COMPRESSION zstd);
COPY (SELECT * FROM orders WHERE total > 100) TO 'big_orders.csv' (HEADER, DELIMITER ';');
COPY orders FROM 'orders.json' (FORMAT json);
