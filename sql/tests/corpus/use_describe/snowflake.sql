USE DATABASE analytics;
USE SCHEMA analytics.public;
USE WAREHOUSE reporting_wh;
USE ROLE analyst;
DESCRIBE TABLE orders;
DESC TABLE orders;
