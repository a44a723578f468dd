using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;
using System.Threading.Tasks;

namespace NxAccount
{
    /// <summary>
    /// NxAccountSdk in this process: its exports as methods, the sign-ins as tasks,
    /// the other notifications as events.
    /// </summary>
    /// <remarks>
    /// The library has one notify callback per process, so one client exists at a
    /// time. The callback copies its texts on the library's thread and returns at
    /// once; events are posted to the SynchronizationContext that was current when
    /// the client was created (the UI thread of WinForms or WPF, Unity's main
    /// thread), or to the thread pool when there was none. A sign-in's task
    /// completes without that context, so blocking it on the task cannot deadlock,
    /// and an await on it resumes on the awaiting thread's context.
    /// </remarks>
    public sealed class NxAccountClient : IDisposable
    {
        const int RecentOutcomes = 8;
        static readonly int[] DomainBufferSizes = { 256, 4096, 65536 };

        static readonly object s_processGate = new object();
        static NativeExports s_exports;  // loaded once per process, never unloaded
        static NxAccountClient s_current;

        // Held by a static field: the library keeps the pointer for the whole
        // process, and a collected delegate would crash its next call.
        static readonly NotifyFunction s_notify = OnNotify;
        static readonly IntPtr s_notifyPointer = Marshal.GetFunctionPointerForDelegate(s_notify);

        [ThreadStatic] static SignInCapture t_capture;

        readonly NativeExports _lib;
        readonly SynchronizationContext _context;
        readonly object _gate = new object();
        readonly List<SignInWaiter> _waiters = new List<SignInWaiter>();
        readonly List<SignInWaiter> _inExport = new List<SignInWaiter>();  // not kept or settled yet
        readonly Queue<RecentOutcome> _recent = new Queue<RecentOutcome>();
        long _seq;          // notifications dispatched so far
        long _signInOrder;  // sign-in exports begun so far
        int _signInCalls;   // sign-in exports running on pool threads
        long _stops;        // Stop() and Dispose() calls so far
        bool _disposed;

        /// <summary>Loads the library from the usual places and initialises it (see <see cref="NxAccountOptions"/>).</summary>
        public NxAccountClient() : this(null)
        {
        }

        /// <summary>
        /// Loads the library, registers the notify callback, captures the current
        /// SynchronizationContext and, unless options.Start is false, initialises the
        /// library. Throws LibraryNotFoundException naming every path tried,
        /// EntryPointNotFoundException for a file that is not NxAccountSdk,
        /// NxAccountException when Init fails, InvalidOperationException while another
        /// client exists.
        /// </summary>
        public NxAccountClient(NxAccountOptions options)
        {
            options = options ?? new NxAccountOptions();
            _context = SynchronizationContext.Current;
            lock (s_processGate)
            {
                if (s_current != null)
                    throw new InvalidOperationException(
                        "nxaccount: a client exists already in this process; dispose it first");
                _lib = LoadedExports(options.LibraryPath);
                s_current = this;
            }
            _lib.RegisterNotifyFunction(s_notifyPointer);
            if (!options.Start) return;
            try
            {
                Start();
            }
            catch
            {
                Release();
                throw;
            }
        }

        /// <summary>The path (or bare name) the library was loaded from.</summary>
        public string LibraryPath => _lib.Path;

        // -- events ----------------------------------------------------------

        /// <summary>Every notification that does not belong to a sign-in's own call, the access code
        /// of a sign-in nobody waits for any more included.</summary>
        public event EventHandler<NotificationEventArgs> Notification;

        /// <summary>The user logged in while no sign-in of this library was pending (1 without data).</summary>
        public event EventHandler LoggedIn;

        /// <summary>Login status 3 reported for this session (0).</summary>
        public event EventHandler LoginStatus3;

        /// <summary>Login status 0 reported for this session (3).</summary>
        public event EventHandler LoginStatus0;

        /// <summary>The real name is verified or its verification is under way (6).</summary>
        public event EventHandler RealNameAuth;

        /// <summary>The real-name page was closed unverified (7).</summary>
        public event EventHandler RealNameClosed;

        /// <summary>OpenRealNameInfo's answer had status 2 (8).</summary>
        public event EventHandler RealNameStatus2;

        /// <summary>OpenOOBELogin's answer had status 1 (9).</summary>
        public event EventHandler OobeLoginStatus1;

        /// <summary>The password check ended (10).</summary>
        public event EventHandler<PageResultEventArgs> PasswordVerifyResult;

        /// <summary>The account centre was closed (11).</summary>
        public event EventHandler AccountCenterClosed;

        /// <summary>The child-growth page ended (12).</summary>
        public event EventHandler<PageResultEventArgs> GrowUpResult;

        // -- lifecycle ---------------------------------------------------------

        /// <summary>Init; throws NxAccountException with the result code when it fails.</summary>
        public void Start()
        {
            ThrowIfDisposed();
            int code = _lib.Init();
            if (code != (int)ResultCode.SDK_OK) throw NxAccountException.FromResult(code);
        }

        /// <summary>Uninit: no notification arrives after it has returned, and sign-ins still waiting
        /// end with an NxAccountException of kind Stopped. The client can be started again.</summary>
        public void Stop()
        {
            ThrowIfDisposed();
            StopLibrary();
        }

        /// <summary>GetServiceStatus: Init, silent when initialised already.</summary>
        public ResultCode GetServiceStatus()
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.GetServiceStatus();
        }

        /// <summary>Stops the library as <see cref="Stop"/> does, after any sign-in export still running
        /// has returned, and lets another client be created.</summary>
        public void Dispose()
        {
            lock (_gate)
            {
                if (_disposed) return;
                _disposed = true;
                // A sign-in export that ran on after Uninit would start the library again.
                while (_signInCalls > 0) Monitor.Wait(_gate);
            }
            try
            {
                StopLibrary();
            }
            finally
            {
                Release();
            }
        }

        void Release()
        {
            lock (s_processGate)
            {
                if (s_current == this) s_current = null;
            }
        }

        void StopLibrary()
        {
            _lib.Uninit();
            List<SignInWaiter> waiting;
            lock (_gate)
            {
                waiting = new List<SignInWaiter>(_waiters);
                _waiters.Clear();
                ++_stops;
                _recent.Clear();
            }
            foreach (SignInWaiter waiter in waiting) Fail(waiter, NxAccountException.Stopped());
        }

        void ThrowIfDisposed()
        {
            if (_disposed) throw new ObjectDisposedException(nameof(NxAccountClient));
        }

        // -- sign-ins ------------------------------------------------------------

        /// <summary>
        /// Signs the user in (SignIn) and gives the access code, whether it came at once or after the
        /// user logged in. Fails with NxAccountException: kind Result for a failing export, Notification
        /// when the waiting sign-in ends otherwise (page closed: code 2), Stopped, Superseded.
        /// Cancelling ends the wait on the application's side only: the service keeps its page and
        /// the library its pending sign-in, whose code then reaches <see cref="Notification"/>.
        /// </summary>
        public Task<SignInResult> SignInAsync(string appId, string scope, string extendedParams = null,
                                              CancellationToken cancellationToken = default(CancellationToken)) =>
            StartSignIn(SignInKind.SignIn, appId, scope, extendedParams, null, cancellationToken);

        /// <summary>As SignInAsync; after <paramref name="timeout"/> the wait ends with TimeoutException.</summary>
        public Task<SignInResult> SignInAsync(string appId, string scope, string extendedParams, TimeSpan timeout,
                                              CancellationToken cancellationToken = default(CancellationToken)) =>
            StartSignIn(SignInKind.SignIn, appId, scope, extendedParams, timeout, cancellationToken);

        /// <summary>As SignInAsync, through the account picker; AccountInfoJson holds "accountAttr".</summary>
        public Task<SignInResult> AccountPickerSignInAsync(
            string appId, string scope, string extendedParams = null,
            CancellationToken cancellationToken = default(CancellationToken)) =>
            StartSignIn(SignInKind.AccountPicker, appId, scope, extendedParams, null, cancellationToken);

        /// <summary>As AccountPickerSignInAsync, with a timeout.</summary>
        public Task<SignInResult> AccountPickerSignInAsync(
            string appId, string scope, string extendedParams, TimeSpan timeout,
            CancellationToken cancellationToken = default(CancellationToken)) =>
            StartSignIn(SignInKind.AccountPicker, appId, scope, extendedParams, timeout, cancellationToken);

        /// <summary>As SignInAsync, without asking where the service allows it (SilentSignIn).</summary>
        public Task<SignInResult> SilentSignInAsync(string appId, string scope, string extendedParams = null,
                                                    CancellationToken cancellationToken = default(CancellationToken)) =>
            StartSignIn(SignInKind.Silent, appId, scope, extendedParams, null, cancellationToken);

        /// <summary>As SilentSignInAsync, with a timeout.</summary>
        public Task<SignInResult> SilentSignInAsync(string appId, string scope, string extendedParams,
                                                    TimeSpan timeout,
                                                    CancellationToken cancellationToken = default(CancellationToken)) =>
            StartSignIn(SignInKind.Silent, appId, scope, extendedParams, timeout, cancellationToken);

        Task<SignInResult> StartSignIn(SignInKind kind, string appId, string scope, string extendedParams,
                                       TimeSpan? timeout, CancellationToken cancellationToken)
        {
            ThrowIfDisposed();
            if (timeout != null && timeout.Value < TimeSpan.Zero && timeout.Value != Timeout.InfiniteTimeSpan)
                throw new ArgumentOutOfRangeException(nameof(timeout), "a sign-in's timeout is not negative");
            var waiter = new SignInWaiter(kind, appId, scope, extendedParams);
            if (cancellationToken.IsCancellationRequested)
            {
                waiter.Tcs.SetCanceled();  // nothing is sent
                return waiter.Tcs.Task;
            }
            lock (_gate)
            {
                if (_disposed) throw new ObjectDisposedException(nameof(NxAccountClient));
                ++_signInCalls;
            }
            // The export blocks until its request is answered: never on the caller's (UI) thread.
            ThreadPool.QueueUserWorkItem(_ => RunSignIn(waiter, timeout, cancellationToken));
            return waiter.Tcs.Task;
        }

        void RunSignIn(SignInWaiter waiter, TimeSpan? timeout, CancellationToken cancellationToken)
        {
            try
            {
                int code = (int)ResultCode.SDK_ERR_FAILED;
                long before, stopsBefore;
                var capture = new SignInCapture();
                lock (_gate)
                {
                    before = _seq;
                    stopsBefore = _stops;
                    waiter.Order = ++_signInOrder;
                    _inExport.Add(waiter);
                }
                t_capture = capture;
                try
                {
                    code = _lib.SignInOf(waiter.Kind)(Utf8.Bytes(waiter.AppId), Utf8.Bytes(waiter.Scope),
                                                      Utf8.Bytes(waiter.ExtendedParams));
                }
                finally
                {
                    t_capture = null;
                }
                if (code == (int)ResultCode.SDK_OK)
                    Resolve(waiter, new SignInResult(capture.AccessCode, capture.AccountInfo));
                else if (code != (int)ResultCode.SDK_PENDING)
                    Fail(waiter, NxAccountException.FromResult(code));
                else
                    Wait(waiter, before, stopsBefore, timeout, cancellationToken);
            }
            catch (Exception error)
            {
                Fail(waiter, error);
            }
            finally
            {
                lock (_gate)
                {
                    _inExport.Remove(waiter);
                    --_signInCalls;
                    Monitor.PulseAll(_gate);
                }
            }
        }

        // The export returned 6: the outcome comes by notification.
        void Wait(SignInWaiter waiter, long seqBefore, long stopsBefore, TimeSpan? timeout,
                  CancellationToken cancellationToken)
        {
            if (timeout != null)
            {
                waiter.TimeoutSource = new CancellationTokenSource(timeout.Value);
                string message = "No sign-in outcome within " + timeout.Value.TotalMilliseconds + " ms";
                waiter.TimeoutRegistration =
                    waiter.TimeoutSource.Token.Register(() => Fail(waiter, new TimeoutException(message)));
            }
            if (cancellationToken.CanBeCanceled)
                waiter.CancelRegistration = cancellationToken.Register(() => Cancel(waiter, cancellationToken));

            var superseded = new List<SignInWaiter>();
            SignInOutcome early = null;
            bool stopped, outrun = false;
            lock (_gate)
            {
                _inExport.Remove(waiter);
                // A Stop() while the export ran found no waiter to end: this one ends as stopped too.
                stopped = _disposed || _stops != stopsBefore;
                outrun = !stopped && waiter.Outrun;
                if (!stopped && !outrun && !waiter.IsSettled)
                {
                    // The library keeps one pending sign-in, the one whose export began last: this
                    // one replaces any other kept here, and any other still on its way here, whose
                    // thread may come after this one's.
                    superseded = _waiters.FindAll(other => !other.SameRequest(waiter));
                    _waiters.RemoveAll(other => !other.SameRequest(waiter));
                    foreach (SignInWaiter other in _inExport)
                        if (other.Order < waiter.Order && !other.SameRequest(waiter)) other.Outrun = true;
                    waiter.SeqBefore = seqBefore;
                    waiter.SeqAfter = _seq;
                    waiter.ReplacedOther = superseded.Count > 0;
                    // An outcome may have come between the export's return and now.
                    foreach (RecentOutcome recent in _recent)
                    {
                        if (!waiter.Takes(recent.Seq)) continue;
                        early = recent.Outcome;
                        break;
                    }
                    if (early == null) _waiters.Add(waiter);
                }
            }
            if (stopped) Fail(waiter, NxAccountException.Stopped());
            if (outrun) Fail(waiter, NxAccountException.Superseded());
            foreach (SignInWaiter other in superseded) Fail(other, NxAccountException.Superseded());
            if (early != null) Settle(waiter, early);
        }

        // -- the notify callback ---------------------------------------------------

        /// <summary>The one callback registered with the library; any thread. It copies both texts
        /// before returning, takes no lock that is held while anything waits, and hands everything
        /// else to the captured context or the thread pool.</summary>
        [MonoPInvokeCallback(typeof(NotifyFunction))]
        static void OnNotify(int type, IntPtr data, IntPtr data2)
        {
            try
            {
                string text = Utf8.Read(data);
                string text2 = Utf8.Read(data2);
                SignInCapture capture = t_capture;
                if (capture != null && ((type == (int)NotifyType.NOTIFY_SIGNED_IN && text != null) ||
                                        type == (int)NotifyType.NOTIFY_SIGN_IN_ERROR))
                {
                    // The sign-in export on this thread delivers it: its own result.
                    capture.AccessCode = text;
                    capture.AccountInfo = text2;
                    return;
                }
                NxAccountClient client = Volatile.Read(ref s_current);
                if (client != null) client.Dispatch(type, text, text2);
            }
            catch
            {
                // Nothing may leave a callback of the library; out of memory loses this notification.
            }
        }

        void Dispatch(int type, string data, string data2)
        {
            SignInOutcome outcome = SignInOutcome.Of(type, data, data2);
            List<SignInWaiter> takers = null;
            lock (_gate)
            {
                long seq = ++_seq;
                if (outcome != null)
                {
                    _recent.Enqueue(new RecentOutcome(seq, outcome));
                    if (_recent.Count > RecentOutcomes) _recent.Dequeue();
                    takers = _waiters.FindAll(waiter => waiter.Takes(seq));
                    _waiters.RemoveAll(waiter => waiter.Takes(seq));
                }
            }
            if (takers != null)
                foreach (SignInWaiter waiter in takers) Settle(waiter, outcome);
            RaiseEvents(type, data, data2);
        }

        void RaiseEvents(int type, string data, string data2)
        {
            var notifyType = (NotifyType)type;
            if (IsPageResult(notifyType))
            {
                var page = new PageResultEventArgs(data2);
                Post(() => (notifyType == NotifyType.NOTIFY_PWD_VERIFY_RESULT ? PasswordVerifyResult : GrowUpResult)
                               ?.Invoke(this, page));
            }
            else if (notifyType != NotifyType.NOTIFY_SIGNED_IN || data == null)
            {
                Post(() => EventOf(notifyType)?.Invoke(this, EventArgs.Empty));
            }
            var args = new NotificationEventArgs(type, data, data2);
            Post(() => Notification?.Invoke(this, args));
        }

        // The notifications that carry a page's result in data2: PasswordVerifyResult, GrowUpResult.
        internal static bool IsPageResult(NotifyType type) =>
            type == NotifyType.NOTIFY_PWD_VERIFY_RESULT || type == NotifyType.NOTIFY_GROW_UP_RESULT;

        // The event of each notification without data of its own (NOTIFY_SIGNED_IN: without an access
        // code). With the page results and the sign-in failures (SignInOutcome) every type of the
        // header has its place: a test holds that.
        internal static readonly Dictionary<NotifyType, Func<NxAccountClient, EventHandler>> PlainEvents =
            new Dictionary<NotifyType, Func<NxAccountClient, EventHandler>>
            {
                { NotifyType.NOTIFY_SIGNED_IN, client => client.LoggedIn },
                { NotifyType.NOTIFY_LOGIN_STATUS_3, client => client.LoginStatus3 },
                { NotifyType.NOTIFY_LOGIN_STATUS_0, client => client.LoginStatus0 },
                { NotifyType.NOTIFY_REAL_NAME_AUTH, client => client.RealNameAuth },
                { NotifyType.NOTIFY_REAL_NAME_CLOSED, client => client.RealNameClosed },
                { NotifyType.NOTIFY_REAL_NAME_STATUS_2, client => client.RealNameStatus2 },
                { NotifyType.NOTIFY_OOBE_LOGIN_STATUS_1, client => client.OobeLoginStatus1 },
                { NotifyType.NOTIFY_ACCOUNT_CENTER_CLOSED, client => client.AccountCenterClosed },
            };

        // The event of a notification without data of its own; null for the others.
        EventHandler EventOf(NotifyType type)
        {
            Func<NxAccountClient, EventHandler> handlerOf;
            return PlainEvents.TryGetValue(type, out handlerOf) ? handlerOf(this) : null;
        }

        // Never waits: Post of a UI context queues, and so does the thread pool.
        void Post(Action action)
        {
            if (_context != null)
                _context.Post(state => ((Action)state)(), action);
            else
                ThreadPool.QueueUserWorkItem(state => ((Action)state)(), action);
        }

        // -- settling a sign-in's task -----------------------------------------------

        void Settle(SignInWaiter waiter, SignInOutcome outcome)
        {
            if (outcome.Result != null)
                Resolve(waiter, outcome.Result);
            else
                Fail(waiter, NxAccountException.FromNotification(outcome.FailureType));
        }

        void Resolve(SignInWaiter waiter, SignInResult result) => Complete(waiter, tcs => tcs.TrySetResult(result));

        void Fail(SignInWaiter waiter, Exception error) => Complete(waiter, tcs => tcs.TrySetException(error));

        void Cancel(SignInWaiter waiter, CancellationToken token) => Complete(waiter, tcs => tcs.TrySetCanceled(token));

        // Once per waiter, on the thread that settles it, never through the captured context: a UI
        // thread blocked on the task (.Result, .Wait()) would never run a completion posted to it.
        // The task runs its continuations asynchronously, so none runs here on the library's thread;
        // an await resumes on the context by its own capture.
        void Complete(SignInWaiter waiter, Action<TaskCompletionSource<SignInResult>> complete)
        {
            lock (_gate) _waiters.Remove(waiter);
            if (!waiter.MarkSettled()) return;
            waiter.ReleaseWaits();
            complete(waiter.Tcs);
        }

        // -- the other exports -------------------------------------------------------

        /// <summary>True when an account is signed in; false when none is or one is signing in.
        /// Throws NxAccountException on a failure.</summary>
        public bool IsAccountLoggedIn()
        {
            ThrowIfDisposed();
            int code = _lib.IsAccountLoggedIn();
            switch ((ResultCode)code)
            {
                case ResultCode.SDK_OK:
                    return true;
                case ResultCode.SDK_ACCT_NOT_LOGIN:
                case ResultCode.SDK_ACCT_LOGGING_IN_FIT:
                case ResultCode.SDK_ACCT_LOGGING_IN_NOT_FIT:
                    return false;
                default:
                    throw NxAccountException.FromResult(code);
            }
        }

        /// <summary>HasAccountChanged's code: SDK_OK the same account, SDK_ACCT_NOT_FIT another,
        /// SDK_ACCT_NOT_LOGIN none, SDK_ACCT_LOGGING_IN_FIT / _NOT_FIT signing in, or a failure.</summary>
        public ResultCode HasAccountChanged(string userId)
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.HasAccountChanged(Utf8.Bytes(userId));
        }

        /// <summary>The service's OAuth domain, however long. Throws NxAccountException on a failure.</summary>
        public string GetOAuthDomain()
        {
            ThrowIfDisposed();
            int code = (int)ResultCode.SDK_ERR_INIT;
            foreach (int size in DomainBufferSizes)  // 3 also means "does not fit"
            {
                var buffer = new byte[size];
                code = _lib.GetOAuthDomain(buffer, size);
                if (code == (int)ResultCode.SDK_OK) return Utf8.FromBuffer(buffer);
                if (code != (int)ResultCode.SDK_ERR_INIT) break;
            }
            throw NxAccountException.FromResult(code);
        }

        /// <summary>Whether accounts of the country are supported. Throws NxAccountException on a
        /// failure (SDK_ERR_INVALID_PARAM for a malformed code).</summary>
        public bool IsSupportAccount(string countryCode)
        {
            ThrowIfDisposed();
            int code = _lib.IsSupportAccount(Utf8.Bytes(countryCode));
            if (code == (int)ResultCode.SDK_OK) return true;
            if (code == (int)ResultCode.SDK_NOT_SUPPORTED) return false;
            throw NxAccountException.FromResult(code);
        }

        /// <summary>OpenAccountCenter, or OpenAccountCenterEx with <paramref name="exParam"/> (JSON text);
        /// <see cref="AccountCenterClosed"/> follows when the user closes it.</summary>
        public ResultCode OpenAccountCenter(string exParam = null)
        {
            ThrowIfDisposed();
            return (ResultCode)(exParam == null ? _lib.OpenAccountCenter()
                                                : _lib.OpenAccountCenterEx(Utf8.Bytes(exParam)));
        }

        /// <summary>OpenRealNameInfo; RealNameStatus2, later RealNameAuth or RealNameClosed.</summary>
        public ResultCode OpenRealNameInfo(string appId, string sourceApp)
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.OpenRealNameInfo(Utf8.Bytes(appId), Utf8.Bytes(sourceApp));
        }

        /// <summary>OpenOOBELogin; OobeLoginStatus1.</summary>
        public ResultCode OpenOOBELogin()
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.OpenOOBELogin();
        }

        /// <summary>VerifyPassword (0 or 1); PasswordVerifyResult when the check ends. Other values than
        /// the result codes are the service's own error type.</summary>
        public ResultCode VerifyPassword(int checkType)
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.VerifyPassword(checkType);
        }

        /// <summary>OpenChildGrowUp; GrowUpResult when the page ends.</summary>
        public ResultCode OpenChildGrowUp()
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.OpenChildGrowUp();
        }

        /// <summary>SetLogoutEnable with a JSON object's text; the library must be started.</summary>
        public ResultCode SetLogoutEnable(string paramJson)
        {
            ThrowIfDisposed();
            return (ResultCode)_lib.SetLogoutEnable(Utf8.Bytes(paramJson));
        }

        // -- loading -------------------------------------------------------------------

        // Under s_processGate.
        static NativeExports LoadedExports(string libraryPath)
        {
            if (s_exports == null)
            {
                s_exports = NativeExports.Load(LibraryLoader.DefaultCandidates(libraryPath));
            }
            else if (!string.IsNullOrEmpty(libraryPath) &&
                     !string.Equals(System.IO.Path.GetFullPath(libraryPath), s_exports.Path,
                                    StringComparison.OrdinalIgnoreCase))
            {
                throw new InvalidOperationException("nxaccount: loaded already from " + s_exports.Path);
            }
            return s_exports;
        }
    }
}
