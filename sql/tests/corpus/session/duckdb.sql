SET threads TO 4;
SET memory_limit = '2GB';
SET SESSION default_order = 'desc';
SET GLOBAL enable_progress_bar = false;
SET search_path = 'main,staging';
RESET threads;
SHOW TABLES;
SHOW ALL;
SHOW memory_limit;
