/* The public header compiles alone as strict C99, twice in a row, and every
 * function is declared with the type of its row of the export list. */
#include "NxAccountSdk.h"
#include "export_list.h"

/* One member a row of the export list, with the row's parameters: the
 * header must declare each export with the same. */
#define NX_EXPORT_POINTER(name, params, ...) int(*name) params;
#define NX_EXPORT_ASSIGN(name, ...) out->name = name;

struct NxAccountExports {
    NX_EXPORT_LIST(NX_EXPORT_POINTER)
};

void nx_header_c_exports(struct NxAccountExports* out);

/* Assignments, not a static initialiser: on Windows the functions are
 * dllimport, and their addresses are no constants in C. */
void nx_header_c_exports(struct NxAccountExports* out) { NX_EXPORT_LIST(NX_EXPORT_ASSIGN) }

/* A second time: the include guard holds. */
#include "NxAccountSdk.h"
