/* The 32-bit files of the doctor's cases of another architecture: a library
   under the base library's name and a program. Neither needs a 32-bit C
   runtime: both are linked without one, the program starting at nx_main. */
int BaseSDKUnInit(void) { return 0; }

int nx_main(void) { return 0; }
