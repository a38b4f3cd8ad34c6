-- CREATE SCHEMA in BigQuery (a dataset).
CREATE SCHEMA mydataset;
CREATE SCHEMA IF NOT EXISTS `project.reporting`;
