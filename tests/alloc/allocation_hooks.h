// Allocation failure on the library's side only. This binary replaces every
// global allocation function; while a thread is armed, the allocations it
// makes for the library are counted, and the one chosen (or every one from it
// on) fails: the throwing forms throw std::bad_alloc, the nothrow forms yield
// null. The test kit's allocations are exempt: its entry points are wrapped
// at link time and disarm the thread while they run (and re-arm it for the
// library's response callback that SendRequest calls), and the test's own
// code disarms itself where the library calls it (the notify callback).
#ifndef NX_TESTS_ALLOCATION_HOOKS_H
#define NX_TESTS_ALLOCATION_HOOKS_H

namespace alloc {

enum class Mode {
    Once,      // only the chosen allocation fails
    FromThen,  // the chosen one and every later one fail
};

// What happened while the thread was armed.
struct Tally {
    long allocations = 0;  // counted allocations, failed ones included
    int failures = 0;
    bool nothrowFailed = false;  // a failure was of a nothrow form
};

// Arms the calling thread for its lifetime: the failAt-th counted allocation
// fails (0: none does).
class Armed {
public:
    Armed(long failAt, Mode mode);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

    Tally Result() const;
};

// Exempts the calling thread's allocations for its lifetime; nests.
class Exempt {
public:
    Exempt();
    ~Exempt();
    Exempt(const Exempt&) = delete;
    Exempt& operator=(const Exempt&) = delete;

private:
    int outer_;
};

// Counts the calling thread's allocations again for its lifetime, inside an
// Exempt: the library's side of a call that the kit makes back into it.
class Counted {
public:
    Counted();
    ~Counted();
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    int outer_;
};

}  // namespace alloc

#endif  // NX_TESTS_ALLOCATION_HOOKS_H
