SET min_date = '2024-01-01';
SET row_limit = 100;
SHOW TABLES;
