*KEYWORD
$ The time card comes from an include file.
*INCLUDE
reader_included_time_part.k
*END
