using System;

namespace NxAccount
{
    /// <summary>What a successful sign-in gives.</summary>
    public sealed class SignInResult
    {
        internal SignInResult(string accessCode, string accountInfoJson)
        {
            AccessCode = accessCode ?? "";
            AccountInfoJson = accountInfoJson;
        }

        /// <summary>The access code: a secret of the application, for its backend, never for a log.</summary>
        public string AccessCode { get; }

        /// <summary>The account information as JSON text ("null" when there is none; for the account
        /// picker an object with "accountAttr"); null when the library passed none.</summary>
        public string AccountInfoJson { get; }
    }

    /// <summary>How a failure came about.</summary>
    public enum NxAccountErrorKind
    {
        /// <summary>An export returned the failure <see cref="NxAccountException.Code"/> (a result code).</summary>
        Result,

        /// <summary>A waiting sign-in ended with notification <see cref="NxAccountException.Code"/>
        /// (2 page closed, -1, 4, 5, 13).</summary>
        Notification,

        /// <summary>The client was stopped or disposed while the sign-in waited.</summary>
        Stopped,

        /// <summary>A later sign-in with other parameters also had to wait; the library keeps only the
        /// latest.</summary>
        Superseded,
    }

    /// <summary>A failure reported by NxAccountSdk, or a sign-in that this package ended.</summary>
    public sealed class NxAccountException : Exception
    {
        NxAccountException(NxAccountErrorKind kind, int? code, string codeName, string text)
            : base(code == null ? text : text + " (" + codeName + ", " + code + ")")
        {
            Kind = kind;
            Code = code;
            CodeName = codeName;
            Text = text;
        }

        /// <summary>How the failure came about.</summary>
        public NxAccountErrorKind Kind { get; }

        /// <summary>The result code or notification type; null for Stopped and Superseded.</summary>
        public int? Code { get; }

        /// <summary>The header's name of the code ("SDK_ERR_BASE_13", "NOTIFY_SIGN_IN_CLOSED").</summary>
        public string CodeName { get; }

        /// <summary>The header's text for the code, or the package's own for Stopped and Superseded.</summary>
        public string Text { get; }

        internal static NxAccountException FromResult(int code) =>
            new NxAccountException(NxAccountErrorKind.Result, code, NxAccountTexts.ResultName(code),
                                   NxAccountTexts.ResultText(code));

        internal static NxAccountException FromNotification(int type) =>
            new NxAccountException(NxAccountErrorKind.Notification, type, NxAccountTexts.NotifyName(type),
                                   NxAccountTexts.NotificationText(type));

        internal static NxAccountException Stopped() =>
            new NxAccountException(NxAccountErrorKind.Stopped, null, null,
                                   "The client was stopped while the sign-in waited for its outcome");

        internal static NxAccountException Superseded() =>
            new NxAccountException(NxAccountErrorKind.Superseded, null, null,
                                   "A later sign-in with other parameters is waiting for the login instead of this one");
    }

    /// <summary>One call of the notify callback, its texts copied.</summary>
    public sealed class NotificationEventArgs : EventArgs
    {
        internal NotificationEventArgs(int type, string data, string data2)
        {
            Type = (NotifyType)type;
            Data = data;
            Data2 = data2;
        }

        /// <summary>The notification type.</summary>
        public NotifyType Type { get; }

        /// <summary>The first text, or null.</summary>
        public string Data { get; }

        /// <summary>The second text, or null.</summary>
        public string Data2 { get; }

        /// <summary>The header's name of the type.</summary>
        public string Name => NxAccountTexts.NotifyName((int)Type);

        /// <summary>The header's text for the type.</summary>
        public string Text => NxAccountTexts.NotificationText((int)Type);
    }

    /// <summary>A page that ended with a message of the service (password check, child growth).</summary>
    public sealed class PageResultEventArgs : EventArgs
    {
        internal PageResultEventArgs(string message)
        {
            Message = message ?? "";
        }

        /// <summary>The service's message as compact JSON text; empty when it sent none.</summary>
        public string Message { get; }
    }

    /// <summary>How a client is set up.</summary>
    public sealed class NxAccountOptions
    {
        /// <summary>The library's file; null for the search beside the assembly, in the application's
        /// folder, in runtimes/RID/native and by the system.</summary>
        public string LibraryPath { get; set; }

        /// <summary>Whether the constructor initialises the library (Init); otherwise call Start().</summary>
        public bool Start { get; set; } = true;
    }
}
