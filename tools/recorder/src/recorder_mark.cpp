// The mark that says, in the file itself, that this qvscore_base is the
// recorder: it is found in the section .nxrec, so that a recorder copied
// beside a shipped library is found whatever its name or size. The name fits
// the eight bytes of a PE section header.
#if defined(_MSC_VER)
#pragma section(".nxrec", read)
extern "C" __declspec(allocate(".nxrec")) const char nx_recorder_mark[] =
    "NxAccountSdk recorder: records the base library's traffic, never to be shipped";
#pragma comment(linker, "/include:nx_recorder_mark")
#else
extern "C" __attribute__((section(".nxrec"), used)) const char nx_recorder_mark[] =
    "NxAccountSdk recorder: records the base library's traffic, never to be shipped";
#endif
