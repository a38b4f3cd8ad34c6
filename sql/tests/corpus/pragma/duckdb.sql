PRAGMA enable_progress_bar;
PRAGMA threads = 4;
PRAGMA table_info('orders');
PRAGMA database_size;
