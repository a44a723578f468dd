// Questions about the signed-in account: is one signed in, and is it still
// the account with a given user id. Both are answered by one account check.
#ifndef NX_OPERATIONS_ACCOUNT_STATE_H
#define NX_OPERATIONS_ACCOUNT_STATE_H

#include <string_view>

namespace nx::operations {

// The form of a user id: this ECMAScript regular expression, matched against
// the whole text. IsUserId carries it out byte by byte.
inline constexpr char USER_ID_PATTERN[] = "^([a-zA-Z0-9]*)$";

// True when the text matches USER_ID_PATTERN: every byte an ASCII letter or
// digit. The empty text matches too; callers refuse it before. A direct check
// rather than a regular-expression engine, which recurses per character and
// can run out of stack on a long text.
bool IsUserId(std::string_view text);

// Runs one account check for the user id (never null; empty asks only whether
// an account is signed in) and yields its result code unchanged.
int RunAccountCheck(const char* userId);

}  // namespace nx::operations

#endif  // NX_OPERATIONS_ACCOUNT_STATE_H
