USE CATALOG main;
USE SCHEMA sales;
USE sales;
DESCRIBE TABLE orders;
DESCRIBE orders;
