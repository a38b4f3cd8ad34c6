SET search_path TO public;
SET datafusion.execution.batch_size = 1024;
SET TIME ZONE 'UTC';
RESET ALL;
SHOW datafusion.execution.batch_size;
SHOW ALL;
