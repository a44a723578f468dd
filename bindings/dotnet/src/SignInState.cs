using System.Threading;
using System.Threading.Tasks;

namespace NxAccount
{
    /// <summary>The export a sign-in calls.</summary>
    enum SignInKind
    {
        SignIn,
        AccountPicker,
        Silent,
    }

    /// <summary>What a sign-in export delivered on its own thread before it returned.</summary>
    sealed class SignInCapture
    {
        internal string AccessCode;
        internal string AccountInfo;
    }

    /// <summary>A notification that ends a waiting sign-in.</summary>
    sealed class SignInOutcome
    {
        internal SignInResult Result;  // the access code, or null
        internal int FailureType;

        internal static SignInOutcome Of(int type, string data, string data2)
        {
            switch ((NotifyType)type)
            {
                case NotifyType.NOTIFY_SIGNED_IN:
                    return data == null ? null : new SignInOutcome { Result = new SignInResult(data, data2) };
                case NotifyType.NOTIFY_SIGN_IN_ERROR:
                case NotifyType.NOTIFY_SIGN_IN_CLOSED:
                case NotifyType.NOTIFY_AUTH_CODE_ERROR_7:
                case NotifyType.NOTIFY_AUTH_CODE_ERROR_8:
                case NotifyType.NOTIFY_AUTH_CODE_STATE_4:
                    return new SignInOutcome { FailureType = type };
                default:
                    return null;
            }
        }
    }

    /// <summary>An outcome and its number, kept a while for a sign-in whose export returns after it came.</summary>
    struct RecentOutcome
    {
        internal RecentOutcome(long seq, SignInOutcome outcome)
        {
            Seq = seq;
            Outcome = outcome;
        }

        internal readonly long Seq;
        internal readonly SignInOutcome Outcome;
    }

    /// <summary>A sign-in whose task has not completed yet.</summary>
    sealed class SignInWaiter
    {
        internal SignInWaiter(SignInKind kind, string appId, string scope, string extendedParams)
        {
            Kind = kind;
            AppId = appId;
            Scope = scope;
            ExtendedParams = extendedParams;
        }

        internal readonly SignInKind Kind;
        internal readonly string AppId, Scope, ExtendedParams;
        // No continuation runs inside TrySet*: not on the library's thread, not under a caller's lock.
        internal readonly TaskCompletionSource<SignInResult> Tcs =
            new TaskCompletionSource<SignInResult>(TaskCreationOptions.RunContinuationsAsynchronously);
        internal long Order;      // the order its export began in: the library keeps the latest
        internal bool Outrun;     // a later one with other parameters has kept its waiter already
        internal long SeqBefore;  // notifications numbered above it came after the export began
        internal long SeqAfter;   // ... above it, after it returned and this waiter was kept
        internal bool ReplacedOther;
        internal CancellationTokenSource TimeoutSource;
        internal CancellationTokenRegistration TimeoutRegistration, CancelRegistration;
        int _settled;

        internal bool IsSettled => Volatile.Read(ref _settled) != 0;

        internal bool MarkSettled() => Interlocked.Exchange(ref _settled, 1) == 0;

        // One that came while the export ran may belong to the sign-in this
        // one replaced; it is taken only when that one asked for the same.
        internal bool Takes(long seq) => seq > SeqAfter || (seq > SeqBefore && !ReplacedOther);

        internal bool SameRequest(SignInWaiter other) =>
            Kind == other.Kind && AppId == other.AppId && Scope == other.Scope &&
            ExtendedParams == other.ExtendedParams;

        // Before the task completes. A timeout or cancellation callback running meanwhile on another
        // thread only finds the waiter settled, so the waits here are short.
        internal void ReleaseWaits()
        {
            CancelRegistration.Dispose();
            TimeoutRegistration.Dispose();
            TimeoutSource?.Dispose();
        }
    }
}
