-- The folders that the folder-based backup task1 keeps under
-- /volume1/backup/task1, by their path on the volume.
create table share_archive_tb (path text, size integer);
insert into share_archive_tb values ('/volume1/photo', 0);
insert into share_archive_tb values ('/volume1/photo/2012', 2);
