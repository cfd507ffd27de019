/* The material-library plug-in "libzekmat.so": the entry points the solver
 * looks up by these plain names (C linkage), every argument as listed.
 *
 * The solver loads the plug-in once per run, before the deck is read, from
 * the first of: the folder of the kestrom executable, "../gui" beside it, and
 * the folder named on the first line of "gui.conf" in the executable's folder.
 * A deck asks for a material with
 *
 *   *MAT_LIBRARY
 *   "optional title"
 *   <material name>, <material ID>
 *
 * and the keyword text the plug-in returns takes the command's place, read in
 * the unit system the plug-in names and converted to the model's. See
 * docs/material-library-plugin.md.
 */
#ifndef ZEKMAT_H
#define ZEKMAT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes (0 success). 9, 10 and 11 are the solver's own. */
enum {
  ZEKMAT_SUCCESS = 0,
  ZEKMAT_CRITICAL_ERROR = 1,
  ZEKMAT_USAGE_ERROR = 2,
  ZEKMAT_DATABASE_ERROR = 3,
  ZEKMAT_MATERIAL_NOT_FOUND = 4,
  ZEKMAT_BUFFER_TOO_SMALL = 5,
  ZEKMAT_UNIT_SYSTEM_NOT_FOUND = 6,
  ZEKMAT_INVALID_MATERIAL_COMMAND = 7,
  ZEKMAT_LOAD_FAILED = 12
};

/* Unit systems of the returned text; any other code is read as SI. */
enum {
  ZEKMAT_SI = 1,     /* kg, m, s */
  ZEKMAT_MMTONS = 2, /* ton, mm, s */
  ZEKMAT_CMGUS = 3,  /* g, cm, microsecond */
  ZEKMAT_IPS = 4,    /* slinch, inch, s */
  ZEKMAT_MMKGMS = 5  /* kg, mm, ms */
};

/* Called once after loading; sets *status, 0 when the plug-in is ready. */
void matlib_initialize(int* status);

/* Called at the end of the run with *status preset to 1. */
void matlib_uninitialize(int* status);

/* Returns the keyword text of the named material.
 *   name         NUL-terminated material name, as written in the deck
 *   material_id  the material ID the generated material command must carry
 *   id_offset    start of an ID range of 2000 that the plug-in may use for
 *                the further commands its text defines (curves, damage
 *                properties, ...); each command gets a fresh range
 *   text_size    in: the size of text (100,000 bytes); out: the number of
 *                bytes of keyword text written
 *   text         keyword lines separated by newline characters
 *   conceal      set to 1 to keep the material's values out of the logs
 *   unit_system  in: 1; out: the unit system of the text (ZEKMAT_SI ...)
 *   status       out: 0 on success, else one of the codes above */
void matlib_command(const char* name, int material_id, int* id_offset, int* text_size,
                    char* text, int* conceal, int* unit_system, int* status);

/* Must be exported; the solver never calls it. */
void matlib_get_unit_system(void);

#ifdef __cplusplus
}
#endif

#endif
