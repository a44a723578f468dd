// Compiler-specific spellings, in one place: everything else in the library
// is standard C++17 that GCC, Clang and MSVC compile alike. (The export
// macros of the public headers stay in those headers, which stand alone.)
#ifndef NX_FRAME_COMPILER_H
#define NX_FRAME_COMPILER_H

// Marks a function that runs when the shared library is loaded. GCC and
// Clang only; on Windows DllMain is the library's entry point instead.
#if defined(__GNUC__) || defined(__clang__)
#define NX_RUN_ON_LOAD __attribute__((constructor))
#endif

// Keeps a function out of line, so that a profile shows it as one function
// (the benchmark's floors).
#if defined(_MSC_VER)
#define NX_NOINLINE __declspec(noinline)
#else
#define NX_NOINLINE __attribute__((noinline))
#endif

#endif  // NX_FRAME_COMPILER_H
