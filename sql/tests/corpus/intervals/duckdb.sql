-- Interval literals and the INTERVAL type
SELECT INTERVAL '1 day', INTERVAL 2 DAY, INTERVAL '1' YEAR, x::INTERVAL, CAST('3 hours' AS INTERVAL) FROM t;
SELECT ts + INTERVAL (n) DAY, interval(2) '1 day' FROM t;
