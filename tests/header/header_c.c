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

/* The lists' documentation shows this table; the header's own helpers for
 * its lists are gone once it is included, so such names stay free. */
#define MY_ROW(name, value, text) {value, #name},
static const struct {
    int value;
    const char* name;
} my_codes[] = {NXACCOUNT_RESULT_CODES(MY_ROW)};
#undef MY_ROW
#if defined(NXACCOUNT_ENUMERATOR_) || defined(NXACCOUNT_NAME_CASE_) || defined(NXACCOUNT_TEXT_CASE_)
#error "NxAccountSdk.h leaves a helper of its lists defined"
#endif

const char* nx_header_c_first_code_name(void);

const char* nx_header_c_first_code_name(void) {
    return my_codes[0].value == SDK_ERR_RESPONSE ? my_codes[0].name : 0;
}

/* A second time: the include guard holds. */
#include "NxAccountSdk.h"
