using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>A sign-in's task on the thread of the context the client was created on, as a button
    /// handler has it: blocking there (.Result, .Wait()) returns, since no outcome waits for that
    /// thread, and await still resumes there.</summary>
    [TestFixture]
    public class BlockingTests
    {
        static readonly TimeSpan Patience = TimeSpan.FromSeconds(10);

        static readonly string[] Endings = { "at once", "after a login", "timeout", "cancelled", "stopped" };
        static readonly string[] Ways = { "await", ".Result", ".Wait()" };

        public static IEnumerable<object[]> Cases()
        {
            foreach (string ending in Endings)
                foreach (string way in Ways) yield return new object[] { ending, way };
        }

        static string Expected(string ending)
        {
            switch (ending)
            {
                case "at once": return "code NXAC7F3E9B2D41C8A605";
                case "after a login": return "code NXAC-AFTER-LOGIN";
                case "timeout": return "TimeoutException";
                case "cancelled": return "TaskCanceledException";
                case "stopped": return "NxAccountException Stopped";
                default: throw new ArgumentException(ending);
            }
        }

        [SetUp]
        public void ResetKit() => Kit.Reset();

        [TestCaseSource(nameof(Cases))]
        public void TheOutcomeReachesTheContextsThreadHoweverItWaits(string ending, string way)
        {
            using (var context = new SingleThreadContext())
            using (var cancel = new CancellationTokenSource())
            {
                NxAccountClient client = null;
                context.Send(_ => client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath }), null);
                try
                {
                    if (ending == "at once")
                        Kit.Service("{}");  // signed in: the code comes inside the export's call
                    else
                        Kit.QueueSignInState(1);
                    Task<string> outcome = context.Run(() => Outcome(Start(client, ending, cancel.Token), way, context));
                    End(client, ending, cancel);
                    Assert.IsTrue(outcome.Wait(Patience),
                                  way + " on the context's thread did not return: the outcome waited for that thread");
                    Assert.AreEqual(Expected(ending) + " on the context's thread", outcome.Result);
                }
                finally
                {
                    ForgetTheLibrarysSignIn(client);
                    client.Dispose();
                }
            }
        }

        [Test]
        public void AContinuationNeverRunsOnTheThreadThatCompletesTheTask()
        {
            // Without a context, as in a console program, and asking to run synchronously: a
            // continuation that blocks must not hold the library's broadcast thread, which
            // completed the task (Kit.Deliver returns once the library has handled it).
            using (var client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath }))
            using (var release = new ManualResetEventSlim())
            {
                Kit.QueueSignInState(1);
                Task<SignInResult> signIn = client.SignInAsync("10086", "openid");
                WaitForSignInExit();
                Task<string> continuation = signIn.ContinueWith(done =>
                {
                    release.Wait();
                    return done.Result.AccessCode;
                }, TaskContinuationOptions.ExecuteSynchronously);
                Kit.QueueCode("NXAC-OFF-THE-LIBRARY");
                Task login = Task.Run(() => Kit.Login());
                bool loginReturned = login.Wait(Patience);
                release.Set();
                Assert.IsTrue(loginReturned, "the library's thread ran the continuation");
                Assert.IsTrue(continuation.Wait(Patience));
                Assert.AreEqual("NXAC-OFF-THE-LIBRARY", continuation.Result);
            }
        }

        static Task<SignInResult> Start(NxAccountClient client, string ending, CancellationToken token) =>
            ending == "timeout" ? client.SignInAsync("10086", "openid", null, TimeSpan.FromMilliseconds(50), token)
                                : client.SignInAsync("10086", "openid", null, token);

        // On the context's thread: waits as `way` says, and tells what came and where.
        static async Task<string> Outcome(Task<SignInResult> signIn, string way, SingleThreadContext context)
        {
            string what;
            try
            {
                if (way == "await")
                    what = "code " + (await signIn).AccessCode;
                else if (way == ".Result")
                    what = "code " + signIn.Result.AccessCode;
                else
                    what = "code " + (signIn.Wait(Timeout.Infinite) ? signIn.Result.AccessCode : null);
            }
            catch (Exception error)
            {
                what = Describe(error is AggregateException ? error.InnerException : error);
            }
            return what + (Thread.CurrentThread.ManagedThreadId == context.ThreadId ? " on the context's thread"
                                                                                     : " on another thread");
        }

        static string Describe(Exception error)
        {
            var account = error as NxAccountException;
            return account != null ? "NxAccountException " + account.Kind : error.GetType().Name;
        }

        // On the test's thread, while the context's thread may be blocked on the task.
        static void End(NxAccountClient client, string ending, CancellationTokenSource cancel)
        {
            if (ending == "at once" || ending == "timeout") return;
            WaitForSignInExit();
            switch (ending)
            {
                case "after a login":
                    Kit.QueueCode("NXAC-AFTER-LOGIN");
                    Kit.Login();
                    break;
                case "cancelled":
                    cancel.Cancel();
                    break;
                case "stopped":
                    client.Stop();
                    break;
            }
        }

        // The library keeps a sign-in that timed out, was cancelled or stopped, even across Uninit;
        // a closed page ends it, so that a later test's login finds nothing pending.
        static void ForgetTheLibrarysSignIn(NxAccountClient client)
        {
            client.GetServiceStatus();
            Kit.Deliver(Kit.MsgSignInPageClosed, "{}");
        }

        static void WaitForSignInExit()
        {
            var clock = Stopwatch.StartNew();
            while (Kit.SignInExits() < 1)
            {
                if (clock.Elapsed > Patience) Assert.Fail("the sign-in export did not return");
                Thread.Sleep(2);
            }
        }
    }
}
