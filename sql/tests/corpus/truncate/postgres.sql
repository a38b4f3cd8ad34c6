-- TRUNCATE in PostgreSQL: ONLY, descendants, identities and CASCADE.
TRUNCATE bigtable;
TRUNCATE TABLE bigtable, fattable;
TRUNCATE bigtable, fattable RESTART IDENTITY;
TRUNCATE othertable CASCADE;
TRUNCATE ONLY parent_table CONTINUE IDENTITY RESTRICT;
TRUNCATE TABLE measurements *, ONLY public.archive RESTART IDENTITY CASCADE;
