/* win32-sample: NxAccountSdk in a Win32 window. A button starts a sign-in;
 * what the library reports appears in the window.
 *
 * The notify callback runs on the window's thread (inside SignIn) or on a
 * thread of the base library. It never touches the window: it copies the
 * type and the texts into a block of its own and posts that to the window
 * with PostMessage, which only queues it. The window procedure shows the
 * notification on the window's thread and frees the copy.
 *
 * Never SendMessage from the callback. SendMessage blocks the calling thread
 * until the window's thread has handled the message, and the window's thread
 * may be inside Uninit just then (on WM_DESTROY), waiting for this very
 * broadcast to end: neither thread could go on. Called on the window's own
 * thread (inside SignIn) it would also run the window procedure in the
 * middle of the button's handler. */
#ifndef UNICODE
#define UNICODE
#endif
#define WIN32_LEAN_AND_MEAN
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "NxAccountSdk.h"

#define WM_APP_NOTIFY (WM_APP + 1)
#define ID_SIGN_IN 101
#define ID_LOG 102

/* One notification, copied by the callback and freed by the window. */
typedef struct {
    int type;
    char* data; /* NULL when the library passed NULL */
    char* data2;
} Notification;

static HWND g_window;
static HWND g_log;

static char* CopyText(const char* text) {
    char* copy;
    size_t size;
    if (text == NULL) return NULL;
    size = strlen(text) + 1;
    copy = (char*)malloc(size);
    if (copy != NULL) memcpy(copy, text, size);
    return copy;
}

static void FreeNotification(Notification* notification) {
    free(notification->data);
    free(notification->data2);
    free(notification);
}

/* Any thread: copy, post, return. */
static void OnNotify(int type, const char* data, const char* data2) {
    Notification* notification = (Notification*)calloc(1, sizeof *notification);
    if (notification == NULL) return;
    notification->type = type;
    notification->data = CopyText(data);
    notification->data2 = CopyText(data2);
    if (!PostMessageW(g_window, WM_APP_NOTIFY, 0, (LPARAM)notification)) {
        FreeNotification(notification); /* the window is gone */
    }
}

/* Appends a UTF-8 line to the log box. Window thread only. */
static void AppendLine(const char* utf8) {
    WCHAR line[1024];
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, line, (int)(sizeof line / sizeof line[0]) - 2);
    if (length <= 0) return;
    line[length - 1] = L'\r';
    line[length] = L'\n';
    line[length + 1] = L'\0';
    SendMessageW(g_log, EM_SETSEL, (WPARAM)-1, (LPARAM)-1); /* own thread, own control: no waiting */
    SendMessageW(g_log, EM_REPLACESEL, FALSE, (LPARAM)line);
}

static void ShowResult(const char* call, int result) {
    char line[512];
    wsprintfA(line, "%s: %d %s: ", call, result, NxAccountResultName(result));
    lstrcpynA(line + lstrlenA(line), NxAccountResultText(result), (int)sizeof line - lstrlenA(line));
    AppendLine(line);
}

static void ShowNotification(const Notification* notification) {
    char line[512];
    wsprintfA(line, "notification %d %s: ", notification->type, NxAccountNotifyName(notification->type));
    lstrcpynA(line + lstrlenA(line), NxAccountNotificationText(notification->type),
              (int)sizeof line - lstrlenA(line));
    AppendLine(line);
    if (notification->type == NOTIFY_SIGNED_IN && notification->data != NULL) {
        /* The access code is a secret: give it to your backend, do not show it. */
        wsprintfA(line, "access code received (%d characters)", lstrlenA(notification->data));
        AppendLine(line);
    }
}

/* Frees the copies still queued for the window once it is going. */
static void DropQueuedNotifications(HWND window) {
    MSG message;
    while (PeekMessageW(&message, window, WM_APP_NOTIFY, WM_APP_NOTIFY, PM_REMOVE)) {
        FreeNotification((Notification*)message.lParam);
    }
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            CreateWindowW(L"BUTTON", L"Sign in", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 120, 28,
                          window, (HMENU)ID_SIGN_IN, NULL, NULL);
            g_log =
                CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                              10, 48, 560, 300, window, (HMENU)ID_LOG, NULL, NULL);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == ID_SIGN_IN) {
                /* SDK_OK: the code has been posted already; SDK_PENDING: it comes later. */
                ShowResult("SignIn", SignIn("10086", "openid", NULL));
            }
            return 0;
        case WM_APP_NOTIFY: {
            Notification* notification = (Notification*)lParam;
            ShowNotification(notification);
            FreeNotification(notification);
            return 0;
        }
        case WM_DESTROY:
            Uninit(); /* waits for callbacks in progress; none comes after it */
            DropQueuedNotifications(window);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    WNDCLASSW windowClass;
    MSG message;
    int result;
    (void)previous;
    (void)commandLine;

    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"NxAccountWin32Sample";
    if (!RegisterClassW(&windowClass)) return 1;

    g_window = CreateWindowW(windowClass.lpszClassName, L"NxAccountSdk Win32 sample", WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, 600, 400, NULL, NULL, instance, NULL);
    if (g_window == NULL) return 1;

    /* The window exists before the callback is registered: it posts to it. */
    RegisterNotifyFunction(OnNotify);
    result = Init();
    ShowResult("Init", result);

    ShowWindow(g_window, show);
    UpdateWindow(g_window);
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return (int)message.wParam;
}
