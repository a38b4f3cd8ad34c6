SELECT * FROM accounts WHERE id = 1 FOR UPDATE;
SELECT * FROM jobs WHERE state = 'queued' ORDER BY id LIMIT 10 FOR UPDATE SKIP LOCKED;
SELECT * FROM jobs ORDER BY id FOR UPDATE SKIP LOCKED LIMIT 1;
SELECT a.id FROM accounts a JOIN owners o ON o.id = a.owner_id FOR NO KEY UPDATE OF a NOWAIT;
SELECT * FROM parent FOR KEY SHARE;
SELECT * FROM t1, t2 WHERE t1.id = t2.id FOR SHARE OF t1 FOR UPDATE OF t2 NOWAIT;
SELECT * FROM (SELECT * FROM mytable FOR UPDATE) ss WHERE col1 = 5;
select null from pg_database group by grouping sets (()) for update;
SELECT ctid, cmin, * FROM combocidtest FOR UPDATE OF combocidtest, public.other;
