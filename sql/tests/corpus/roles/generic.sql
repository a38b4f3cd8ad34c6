CREATE ROLE analyst;
CREATE USER alice WITH LOGIN PASSWORD 'pw';
ALTER ROLE analyst RENAME TO reader;
ALTER USER alice SET search_path TO public;
