using System;
using System.Linq;
using System.Text;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>Sign-ins against the kit: the access code at once or after a login, every way a
    /// waiting sign-in ends, and the waits the application ends itself.</summary>
    [TestFixture]
    public class SignInTests : ClientFixture
    {
        const string DefaultCode = "NXAC7F3E9B2D41C8A605";

        [Test]
        public async Task TheCodeAtOnceGivesItWithTheAccountInformation()
        {
            Kit.Service("{\"accountInfo\":{\"userId\":\"7310245\"}}");
            SignInResult signIn = await Within(Client.SignInAsync("10086", "openid"));
            SignInResult silent = await Within(Client.SilentSignInAsync("10086", "openid", "{\"display\":\"none\"}"));
            SignInResult picker = await Within(Client.AccountPickerSignInAsync("10086", "openid"));
            foreach (SignInResult result in new[] { signIn, silent, picker }) Assert.AreEqual(DefaultCode, result.AccessCode);
            Assert.AreEqual("{\"userId\":\"7310245\"}", signIn.AccountInfoJson);
            Assert.AreEqual("{\"accountAttr\":\"0\",\"userId\":\"7310245\"}", picker.AccountInfoJson);
            var requests = Kit.SignInRequests();
            CollectionAssert.AreEqual(new[] { "Account.SignIn", "Account.SilentSignIn", "Account.AccountPickerSignIn" },
                                      requests.Select(r => (string)r.Header["api_name"]).ToArray());
            Assert.AreEqual("none", requests[1].Body["display"]);
        }

        [Test]
        public async Task ASignInThatNeedsALoginGivesTheCodeAfterIt()
        {
            Kit.Service("{\"signedIn\":false,\"accessCode\":\"NXAC-AFTER-LOGIN\",\"followUpDelayMs\":100}");
            SignInResult result = await Within(Client.SignInAsync("10086", "openid", "{\"display\":\"popup\"}"));
            Assert.AreEqual("NXAC-AFTER-LOGIN", result.AccessCode);
            Assert.AreEqual("null", result.AccountInfoJson);
            var requests = Kit.SignInRequests();
            Assert.AreEqual(2, requests.Count, "the first request and the one after the login");
            Assert.AreEqual("popup", requests[1].Body["display"], "the re-request carries the kept parameters");
        }

        public static readonly object[] Endings =
        {
            new object[] { "page closed", 2, "NOTIFY_SIGN_IN_CLOSED" },
            new object[] { "re-request state 4", 13, "NOTIFY_AUTH_CODE_STATE_4" },
            new object[] { "re-request unknown state", -1, "NOTIFY_SIGN_IN_ERROR" },
            new object[] { "code error 7", 4, "NOTIFY_AUTH_CODE_ERROR_7" },
            new object[] { "code error 8", 5, "NOTIFY_AUTH_CODE_ERROR_8" },
        };

        static void End(string how)
        {
            switch (how)
            {
                case "page closed": Kit.Deliver(Kit.MsgSignInPageClosed, "{}"); break;
                case "re-request state 4": Kit.QueueSignInState(4); Kit.Login(); break;
                case "re-request unknown state": Kit.QueueSignInState(9); Kit.Login(); break;
                case "code error 7": Kit.Deliver(Kit.MsgAccessCode, "{\"errorCode\":7,\"accessCode\":\"\"}"); break;
                case "code error 8": Kit.Deliver(Kit.MsgAccessCode, "{\"errorCode\":8,\"accessCode\":\"\"}"); break;
                default: throw new ArgumentException(how);
            }
        }

        [TestCaseSource(nameof(Endings))]
        public async Task AWaitingSignInFailsWithTheNotificationThatEndsIt(string how, int code, string name)
        {
            Task<SignInResult> signIn = PendingSignIn();
            End(how);
            NxAccountException error = await Failure<NxAccountException>(signIn);
            Assert.AreEqual(NxAccountErrorKind.Notification, error.Kind);
            Assert.AreEqual(code, error.Code);
            Assert.AreEqual(name, error.CodeName);
            Assert.AreEqual(NxAccountTexts.NotificationText(code), error.Text);
            StringAssert.EndsWith("(" + name + ", " + code + ")", error.Message);
        }

        [Test]
        public async Task AnAccessCodeBroadcastEndsAWaitingSignInToo()
        {
            Task<SignInResult> signIn = PendingSignIn();
            Kit.Deliver(Kit.MsgAccessCode, "{\"accessCode\":\"NXAC-B\",\"exMsg\":\"{\\\"b\\\":2}\"}");
            SignInResult result = await Within(signIn);
            Assert.AreEqual("NXAC-B", result.AccessCode);
            Assert.AreEqual("{\"b\":2}", result.AccountInfoJson);
        }

        public static readonly object[] FailingExports =
        {
            new object[] { "state 2", 7 }, new object[] { "state 6", 1301 }, new object[] { "unknown state", 8 },
            new object[] { "no answer", -1 }, new object[] { "base error", 13 },
            new object[] { "base refuses to start", 12 }, new object[] { "no scope", 5 },
        };

        [TestCaseSource(nameof(FailingExports))]
        public async Task AFailingSignInExportFailsWithItsResultCode(string how, int code)
        {
            string scope = "openid";
            switch (how)
            {
                case "state 2": Kit.QueueSignInState(2); break;
                case "state 6": Kit.QueueSignInState(6); break;
                case "unknown state": Kit.QueueSignInState(42); break;
                case "no answer": Kit.QueueNoAnswer(); break;
                case "base error": Kit.QueueAnswer(907135003, "{\"error_code\":\"0\"}", "{}"); break;
                case "base refuses to start": Kit.SetInitStatus(8); break;
                case "no scope": scope = null; break;
            }
            NxAccountException error = await Failure<NxAccountException>(Client.SignInAsync("10086", scope));
            Assert.AreEqual(NxAccountErrorKind.Result, error.Kind);
            Assert.AreEqual(code, error.Code);
            Assert.AreEqual(NxAccountTexts.ResultName(code), error.CodeName);
            Assert.AreEqual(NxAccountTexts.ResultText(code), error.Text);
            if (how == "no scope") Assert.IsEmpty(Kit.SignInRequests(), "nothing is sent");
        }

        [Test]
        public async Task TimeoutAndCancellationEndTheWaitOnlyOnTheApplicationSide()
        {
            Kit.QueueSignInState(1);
            var timedOut = await Failure<TimeoutException>(
                Client.SignInAsync("10086", "openid", null, TimeSpan.FromMilliseconds(50)));
            StringAssert.Contains("50 ms", timedOut.Message);

            using (var cancel = new CancellationTokenSource())
            {
                Kit.QueueSignInState(1);
                Task<SignInResult> signIn = Client.SignInAsync("10086", "openid", null, cancel.Token);
                WaitForSignInExits(2);
                cancel.Cancel();
                Assert.IsTrue((await Failure<OperationCanceledException>(signIn)) != null);
                Assert.IsTrue(signIn.IsCanceled);
            }

            Task<SignInResult> cancelled = Client.SignInAsync("10086", "openid", null, new CancellationToken(true));
            Assert.IsTrue(cancelled.IsCanceled);
            Assert.Throws<ArgumentOutOfRangeException>(
                () => Client.SignInAsync("10086", "openid", null, TimeSpan.FromSeconds(-2)));
            Assert.AreEqual(2, Kit.SignInRequests().Count, "a cancelled token and a negative timeout send nothing");

            // The library still keeps the sign-in: a later login resumes it, and with
            // nobody waiting its code reaches the Notification event.
            var notifications = new System.Collections.Concurrent.BlockingCollection<NotificationEventArgs>();
            Client.Notification += (sender, e) => notifications.Add(e);
            Kit.QueueCode("NXAC-LATE");
            Kit.Login();
            NotificationEventArgs late;
            Assert.IsTrue(notifications.TryTake(out late, Patience));
            Assert.AreEqual(NotifyType.NOTIFY_SIGNED_IN, late.Type);
            Assert.AreEqual("NXAC-LATE", late.Data);
        }

        [Test]
        public async Task TwoSignInsForTheSameRequestBothGetTheOneCode()
        {
            Kit.QueueSignInState(1);
            Kit.QueueSignInState(1);
            Task<SignInResult>[] both = { Client.SignInAsync("10086", "openid"), Client.SignInAsync("10086", "openid") };
            WaitForSignInExits(2);
            Kit.QueueCode("NXAC-SHARED");
            Kit.Login();
            SignInResult[] results = await Within(Task.WhenAll(both));
            CollectionAssert.AreEqual(new[] { "NXAC-SHARED", "NXAC-SHARED" }, results.Select(r => r.AccessCode).ToArray());
        }

        [Test]
        public async Task ALaterSignInWithOtherParametersSupersedesAWaitingOne()
        {
            Task<SignInResult> first = PendingSignIn("10086", "openid");
            Task<SignInResult> second = PendingSignIn("20017", "openid profile");
            NxAccountException error = await Failure<NxAccountException>(first);
            Assert.AreEqual(NxAccountErrorKind.Superseded, error.Kind);
            Assert.IsNull(error.Code);
            Kit.QueueCode("NXAC-SECOND");
            Kit.Login();
            Assert.AreEqual("NXAC-SECOND", (await Within(second)).AccessCode);
            Assert.AreEqual("20017", Kit.SignInRequests().Last().Body["appId"], "the library resumed the later one");
        }

        [Test]
        public async Task TheLaterSignInSupersedesEvenWhenTheEarlierOnesThreadWaitsAfterIt()
        {
            // The earlier export has returned, and its pool thread is held before it keeps
            // its waiter until the later sign-in has kept its own, as a loaded machine may
            // schedule them: the library keeps the later one, and so must the client.
            NativeExports exports = ExportsOf(Client);
            NativeExports.ThreeTexts signIn = exports.SignIn;
            using (var returned = new ManualResetEventSlim())
            using (var goOn = new ManualResetEventSlim())
            {
                exports.SignIn = (appId, scope, extendedParams) =>
                {
                    int code = signIn(appId, scope, extendedParams);
                    if (Encoding.UTF8.GetString(appId) != "10086\0") return code;
                    returned.Set();
                    goOn.Wait(Patience);
                    return code;
                };
                try
                {
                    Kit.QueueSignInState(1);
                    Task<SignInResult> first = Client.SignInAsync("10086", "openid");
                    Assert.IsTrue(returned.Wait(Patience), "the earlier export did not return");
                    Task<SignInResult> second = PendingSignIn("20017", "openid profile");
                    WaitForSignInCallsRunning(Client, 1);
                    goOn.Set();
                    NxAccountException error = await Failure<NxAccountException>(first);
                    Assert.AreEqual(NxAccountErrorKind.Superseded, error.Kind);
                    Kit.QueueCode("NXAC-SECOND");
                    Kit.Login();
                    Assert.AreEqual("NXAC-SECOND", (await Within(second)).AccessCode);
                }
                finally
                {
                    goOn.Set();
                    exports.SignIn = signIn;
                }
            }
        }

        [Test]
        public async Task ASignInThatDisposeEndedStaysPendingInTheLibraryForTheNextClient()
        {
            // What a test that ends while its sign-in waits leaves to the next one: the next
            // client's login resumes it, and its code reaches Notification, not a LoggedIn.
            Task<SignInResult> signIn = PendingSignIn("10086", "openid");
            Client.Dispose();
            Assert.AreEqual(NxAccountErrorKind.Stopped, (await Failure<NxAccountException>(signIn)).Kind);
            Client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath });
            Kit.QueueCode("NXAC-KEPT");
            NotificationEventArgs late = NextOf<NotificationEventArgs>(handler =>
            {
                Client.Notification += (sender, e) => handler(e);
                Kit.Login();
            });
            Assert.AreEqual(NotifyType.NOTIFY_SIGNED_IN, late.Type);
            Assert.AreEqual("NXAC-KEPT", late.Data);
            Assert.AreEqual("10086", Kit.SignInRequests().Last().Body["appId"], "the library resent the kept one");
        }

        [Test]
        public async Task DisposeWhileASignInWaitsEndsItWithStopped()
        {
            Task<SignInResult> signIn = PendingSignIn();
            Client.Dispose();
            NxAccountException error = await Failure<NxAccountException>(signIn);
            Assert.AreEqual(NxAccountErrorKind.Stopped, error.Kind);
            Assert.IsNull(error.Code);
            Assert.IsFalse(Kit.HasReceiver, "the library is stopped");
            Assert.Throws<ObjectDisposedException>(() => Client.SignInAsync("10086", "openid"));
        }
    }
}
