using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;

namespace NxAccount.Tests
{
    /// <summary>
    /// The test kit's C control interface (nx_testkit_c.h), and where the tests find
    /// NxAccountSdk built against it: NXACCOUNT_TEST_LIB_DIR (absolute), default the
    /// repository's build/default/bin. The kit is the qvscore_base beside the library,
    /// loaded from there before its first call, so no loader path is needed.
    /// </summary>
    static class Kit
    {
        public const int MsgLoginStatus = 786434;
        public const int MsgAccessCode = 6684673;
        public const int MsgSignInPageClosed = 6684675;
        public const int MsgRealNameClosed = 6684685;

        static readonly Regex SignInExit = new Regex(@"^exit\((SignIn|AccountPickerSignIn|SilentSignIn):\d+\)$");

        public static string LibDir
        {
            get
            {
                string dir = Environment.GetEnvironmentVariable("NXACCOUNT_TEST_LIB_DIR");
                if (!string.IsNullOrEmpty(dir) && !Path.IsPathRooted(dir))
                    throw new InvalidOperationException(
                        "NXACCOUNT_TEST_LIB_DIR=" + dir + " is relative, and the test runner works in the tests' " +
                        "folder: give the folder's absolute path");
                if (!string.IsNullOrEmpty(dir)) return dir;
                string here = Path.GetDirectoryName(typeof(Kit).Assembly.Location);
                return Path.GetFullPath(Path.Combine(here, "..", "..", "..", "build", "default", "bin"));
            }
        }

        public static bool IsWindows => Environment.OSVersion.Platform == PlatformID.Win32NT;

        public static string LibraryPath => Path.Combine(LibDir, IsWindows ? "NxAccountSdk.dll" : "libNxAccountSdk.so.1");

        public static string KitPath => Path.Combine(LibDir, IsWindows ? "qvscore_base.dll" : "libqvscore_base.so");

        // -- the C interface -------------------------------------------------
        // Bound from the kit opened by its path, not by [DllImport]: that would find the kit
        // through the loader's path, which the runner's change of folder breaks for a relative
        // LD_LIBRARY_PATH.

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void VoidCall();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void IntArgCall(int value);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void FreeCall(IntPtr text);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate int IntCall();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate int TextCall(byte[] text);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate int AnswerCall(int retCode, byte[] header, byte[] body);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate IntPtr OwnedCall();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate IntPtr OwnedOfIntCall(int value);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate IntPtr BroadcastCall(int messageId, byte[] bodyJson);

        static readonly IntPtr s_kit = OpenKit();
        static readonly VoidCall nx_testkit_reset = Bind<VoidCall>("nx_testkit_reset");
        static readonly TextCall nx_testkit_load_service = Bind<TextCall>("nx_testkit_load_service");
        static readonly AnswerCall nx_testkit_queue_answer = Bind<AnswerCall>("nx_testkit_queue_answer");
        static readonly TextCall nx_testkit_queue_ok = Bind<TextCall>("nx_testkit_queue_ok");
        static readonly IntCall nx_testkit_queue_no_answer = Bind<IntCall>("nx_testkit_queue_no_answer");
        static readonly IntArgCall nx_testkit_set_init_status = Bind<IntArgCall>("nx_testkit_set_init_status");
        static readonly TextCall nx_testkit_deliver_broadcast = Bind<TextCall>("nx_testkit_deliver_broadcast");
        static readonly IntCall nx_testkit_has_receiver = Bind<IntCall>("nx_testkit_has_receiver");
        static readonly OwnedCall nx_testkit_requests_json = Bind<OwnedCall>("nx_testkit_requests_json");
        static readonly OwnedCall nx_testkit_logs_json = Bind<OwnedCall>("nx_testkit_logs_json");
        static readonly OwnedOfIntCall nx_testkit_sign_in_state_body = Bind<OwnedOfIntCall>("nx_testkit_sign_in_state_body");
        static readonly BroadcastCall nx_testkit_broadcast = Bind<BroadcastCall>("nx_testkit_broadcast");
        static readonly FreeCall nx_testkit_free = Bind<FreeCall>("nx_testkit_free");
        static readonly OwnedCall nx_testkit_last_error = Bind<OwnedCall>("nx_testkit_last_error");

        static IntPtr OpenKit()
        {
            var tried = new List<string> { KitPath };
            string opened;
            try
            {
                return LibraryLoader.Open(tried, out opened);
            }
            catch (LibraryNotFoundException error)
            {
                throw new DllNotFoundException("the test kit " + KitPath + " does not load: build the default preset " +
                                               "first (cmake --workflow --preset default), or set NXACCOUNT_TEST_LIB_DIR " +
                                               "to the folder of the library and the kit", error);
            }
        }

        static T Bind<T>(string name) where T : class
        {
            IntPtr function = LibraryLoader.Symbol(s_kit, name);
            if (function == IntPtr.Zero) throw new EntryPointNotFoundException(KitPath + " lacks " + name);
            return (T)(object)Marshal.GetDelegateForFunctionPointer(function, typeof(T));
        }

        static string Owned(IntPtr text)
        {
            if (text == IntPtr.Zero) throw new InvalidOperationException("kit: " + Utf8.Read(nx_testkit_last_error()));
            try
            {
                return Utf8.Read(text);
            }
            finally
            {
                nx_testkit_free(text);
            }
        }

        static void Check(int result, string what)
        {
            if (result != 0) throw new InvalidOperationException("kit: " + what + ": " + Utf8.Read(nx_testkit_last_error()));
        }

        // -- what the tests use ------------------------------------------------

        public static void Reset() => nx_testkit_reset();

        /// <summary>Runs the simulated service with this state (a scenario's "service", as JSON).</summary>
        public static void Service(string stateJson) => Check(nx_testkit_load_service(Utf8.Bytes(stateJson)), "load_service");

        /// <summary>The next answer: a sign-in answer with this account state (1: log in first).</summary>
        public static void QueueSignInState(int accountState) =>
            QueueOk(Owned(nx_testkit_sign_in_state_body(accountState)));

        public static void QueueOk(string bodyJson) => Check(nx_testkit_queue_ok(Utf8.Bytes(bodyJson)), "queue_ok");

        /// <summary>The next answer: a sign-in answer that carries this access code.</summary>
        public static void QueueCode(string accessCode) =>
            QueueOk("{\"messageId\":" + MsgAccessCode + ",\"errorCode\":0,\"accessCode\":\"" + accessCode + "\"}");

        public static void QueueAnswer(int retCode, string header, string body) =>
            Check(nx_testkit_queue_answer(retCode, Utf8.Bytes(header), Utf8.Bytes(body)), "queue_answer");

        public static void QueueNoAnswer() => Check(nx_testkit_queue_no_answer(), "queue_no_answer");

        public static void SetInitStatus(int status) => nx_testkit_set_init_status(status);

        /// <summary>A broadcast on a thread of the kit; returns once the library has handled it,
        /// notify callback included.</summary>
        public static void Deliver(int messageId, string bodyJson)
        {
            string message = Owned(nx_testkit_broadcast(messageId, Utf8.Bytes(bodyJson)));
            Check(nx_testkit_deliver_broadcast(Utf8.Bytes(message)), "deliver");
        }

        public static void Login() => Deliver(MsgLoginStatus, "{\"status\":1}");

        public static bool HasReceiver => nx_testkit_has_receiver() != 0;

        /// <summary>Every request since the reset: its header and body, parsed.</summary>
        public static List<Request> Requests() =>
            Json.Array(Json.Parse(Owned(nx_testkit_requests_json())))
                .Select(item => new Request(Json.Object(Json.Parse((string)Json.Object(item)["header"])),
                                            Json.Object(Json.Parse((string)Json.Object(item)["body"]))))
                .ToList();

        public static List<Request> SignInRequests() =>
            Requests().Where(r => ((string)r.Header["api_name"]).EndsWith("SignIn", StringComparison.Ordinal)).ToList();

        /// <summary>How many sign-in exports have returned: each logs "exit" last.</summary>
        public static int SignInExits() =>
            Json.Array(Json.Parse(Owned(nx_testkit_logs_json())))
                .Count(line => SignInExit.IsMatch((string)Json.Object(line)["text"]));
    }

    sealed class Request
    {
        public Request(Dictionary<string, object> header, Dictionary<string, object> body)
        {
            Header = header;
            Body = body;
        }

        public Dictionary<string, object> Header { get; }
        public Dictionary<string, object> Body { get; }
    }
}
