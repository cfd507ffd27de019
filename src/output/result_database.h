// The result database's file routines shared with its tests.
#pragma once

#include <string>

class KestromOutput;

// Removes every regular file of `folder` (empty: the working folder;
// relative: below it) whose name ends in `extension` from its last "." on,
// without descending. A missing folder is an error unless
// missingFolderIsFine. Returns true on failure, after its message on
// standard error.
bool deleteFiles(std::string folder, std::string extension, bool missingFolderIsFine);

// Forgets the result writer of the run, so that the next output starts
// anew (tests that run several outputs in one process).
void reset_result_database_for_tests();
// The result writer of the run; nullptr before the first output.
KestromOutput* result_database_writer_for_tests();
