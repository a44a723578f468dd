/* window-probe: what the Win32 sample's test needs from its window, from
 * another process as a user's tools would see it.
 *   window-probe text     prints the text of the sample's log box
 *   window-probe button   prints the screen position of the centre of its Sign in button
 *   window-probe close    posts WM_CLOSE to the window, as its close box does
 * Exits 2 while there is no such window. */
#ifndef UNICODE
#define UNICODE
#endif
#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define ID_SIGN_IN 101
#define ID_LOG 102

static int PrintText(HWND log) {
    int length = (int)SendMessageW(log, WM_GETTEXTLENGTH, 0, 0);
    WCHAR* text = (WCHAR*)calloc((size_t)length + 1, sizeof *text);
    char* utf8;
    int size;
    if (text == NULL) return 1;
    SendMessageW(log, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)text);
    size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    utf8 = (char*)malloc((size_t)size);
    if (utf8 == NULL) return 1;
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, NULL, NULL);
    fputs(utf8, stdout);
    free(utf8);
    free(text);
    return 0;
}

int main(int argc, char** argv) {
    HWND window = FindWindowW(L"NxAccountWin32Sample", NULL);
    RECT rect;
    if (argc != 2) {
        fputs("usage: window-probe text|button|close\n", stderr);
        return 1;
    }
    if (window == NULL) return 2;
    if (strcmp(argv[1], "text") == 0) return PrintText(GetDlgItem(window, ID_LOG));
    if (strcmp(argv[1], "button") == 0) {
        if (!GetWindowRect(GetDlgItem(window, ID_SIGN_IN), &rect)) return 1;
        printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return 0;
    }
    if (strcmp(argv[1], "close") == 0) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    fprintf(stderr, "window-probe: unknown command %s\n", argv[1]);
    return 1;
}
