/* The public header compiles alone as strict C99, twice in a row, and every
 * function is declared with the type an application expects. */
#include "NxAccountSdk.h"

struct NxAccountExports {
    int (*Init)(void);
    int (*Uninit)(void);
    int (*GetServiceStatus)(void);
    int (*RegisterNotifyFunction)(NotifyFunction);
    int (*SignIn)(const char*, const char*, const char*);
    int (*AccountPickerSignIn)(const char*, const char*, const char*);
    int (*SilentSignIn)(const char*, const char*, const char*);
    int (*IsAccountLoggedIn)(void);
    int (*HasAccountChanged)(const char*);
    int (*GetOAuthDomain)(char*, int);
    int (*IsSupportAccount)(const char*);
    int (*OpenAccountCenter)(void);
    int (*OpenAccountCenterEx)(const char*);
    int (*OpenRealNameInfo)(const char*, const char*);
    int (*OpenOOBELogin)(void);
    int (*VerifyPassword)(int);
    int (*OpenChildGrowUp)(void);
    int (*SetLogoutEnable)(const char*);
};

void nx_header_c_exports(struct NxAccountExports* out);

/* Assignments, not a static initialiser: on Windows the functions are
 * dllimport, and their addresses are no constants in C. */
void nx_header_c_exports(struct NxAccountExports* out) {
    out->Init = Init;
    out->Uninit = Uninit;
    out->GetServiceStatus = GetServiceStatus;
    out->RegisterNotifyFunction = RegisterNotifyFunction;
    out->SignIn = SignIn;
    out->AccountPickerSignIn = AccountPickerSignIn;
    out->SilentSignIn = SilentSignIn;
    out->IsAccountLoggedIn = IsAccountLoggedIn;
    out->HasAccountChanged = HasAccountChanged;
    out->GetOAuthDomain = GetOAuthDomain;
    out->IsSupportAccount = IsSupportAccount;
    out->OpenAccountCenter = OpenAccountCenter;
    out->OpenAccountCenterEx = OpenAccountCenterEx;
    out->OpenRealNameInfo = OpenRealNameInfo;
    out->OpenOOBELogin = OpenOOBELogin;
    out->VerifyPassword = VerifyPassword;
    out->OpenChildGrowUp = OpenChildGrowUp;
    out->SetLogoutEnable = SetLogoutEnable;
}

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
