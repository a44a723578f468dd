// The mark that says, in the file itself, that this qvscore_base is the test
// kit: nxaccount-doctor finds it in the section .nxkit, so that a kit copied
// beside a shipped library is found whatever its name or size.
#if defined(_MSC_VER)
#pragma section(".nxkit", read)
extern "C" __declspec(allocate(".nxkit")) const
    char nx_testkit_mark[] = "NxAccountSdk test kit: a simulated account service, never to be shipped";
#pragma comment(linker, "/include:nx_testkit_mark")
#else
extern "C" __attribute__((section(".nxkit"), used)) const char nx_testkit_mark[] =
    "NxAccountSdk test kit: a simulated account service, never to be shipped";
#endif
