// The library back in the state it has when it is loaded: stopped, no notify
// callback, no sign-in pending, the latest sign-in a plain one. Shared by the
// unit tests, the fuzz targets and the allocation-failure test, and built
// only from what the library itself calls.
#ifndef NX_TESTS_LIBRARY_RESET_H
#define NX_TESTS_LIBRARY_RESET_H

namespace library_reset {

void ResetLibrary();

}  // namespace library_reset

#endif  // NX_TESTS_LIBRARY_RESET_H
