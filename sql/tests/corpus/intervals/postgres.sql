-- Interval fields on the INTERVAL type, in casts and column types
SELECT '1 day 2 hours 3 minutes 4 seconds'::INTERVAL DAY TO MINUTE, '1-2'::interval year to month, '1.23456'::interval second(3);
SELECT x::interval year, x::interval month, x::interval day, x::interval hour, x::interval minute, x::interval second FROM t;
SELECT x::interval day to hour, x::interval day to second(2), x::interval hour to minute, x::interval hour to second, x::interval minute to second(0) FROM t;
SELECT CAST('1 day' AS INTERVAL DAY TO SECOND), CAST(x AS interval(3)), x::interval(0) FROM t;
CREATE TABLE durations (id int, a interval, b interval year to month, c interval day to second(3), d interval(2), e interval hour);
SELECT INTERVAL '1' DAY, INTERVAL '1 day' HOUR TO SECOND, INTERVAL '1-2' YEAR TO MONTH, INTERVAL '2' HOUR(2), interval(2) '1.234 s';
SELECT now() - interval '3 days' > ts, ts + '1 hour'::interval hour FROM t;
