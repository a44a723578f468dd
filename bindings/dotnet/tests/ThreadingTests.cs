using System;
using System.Linq;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>Where outcomes and events arrive: on the SynchronizationContext the client was created
    /// on, without the library's thread ever waiting for it; and the callback surviving the GC.</summary>
    [TestFixture]
    public class ThreadingTests
    {
        static readonly TimeSpan Patience = TimeSpan.FromSeconds(10);

        [SetUp]
        public void ResetKit() => Kit.Reset();

        [TearDown]
        public void ForgetTheLibrarysSignIn() => ClientFixture.ForgetTheLibrarysSignIn();

        [Test]
        public void OutcomesAndEventsArriveOnTheCapturedContextWhileTheLibrarysThreadGoesOn()
        {
            using (var context = new SingleThreadContext())
            {
                NxAccountClient client = null;
                var release = new ManualResetEventSlim();
                context.Send(_ => client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath }), null);
                try
                {
                    int eventThread = 0;
                    var eventCame = new ManualResetEventSlim();
                    client.LoginStatus3 += (sender, e) =>
                    {
                        eventThread = Thread.CurrentThread.ManagedThreadId;
                        eventCame.Set();
                    };

                    // The code awaits on the context, as a button handler would.
                    Kit.QueueSignInState(1);
                    Task<int> continuation = context.Run(async () =>
                    {
                        SignInResult result = await client.SignInAsync("10086", "openid");
                        Assert.AreEqual("NXAC-ON-CONTEXT", result.AccessCode);
                        return Thread.CurrentThread.ManagedThreadId;
                    });
                    // The context's thread is busy: the kit's broadcasts, notify callback
                    // included, end all the same, and the outcome waits for the thread.
                    // Held only from when it runs, after the code posted before it has reached
                    // its await: a thread that lost the CPU before that await would find the
                    // task completed by the login below and go on at once, ahead of the hold.
                    var held = new ManualResetEventSlim();
                    context.Post(_ =>
                    {
                        held.Set();
                        release.Wait();
                    }, null);
                    Assert.IsTrue(held.Wait(Patience), "the context's thread did not come to the hold");
                    while (Kit.SignInExits() < 1) Thread.Sleep(2);
                    Kit.QueueCode("NXAC-ON-CONTEXT");
                    Kit.Login();
                    Kit.Deliver(Kit.MsgLoginStatus, "{\"status\":3}");
                    Assert.IsFalse(continuation.IsCompleted, "the outcome runs on the context, which is busy");
                    Assert.IsFalse(eventCame.IsSet);
                    release.Set();

                    Assert.IsTrue(continuation.Wait(Patience));
                    Assert.AreEqual(context.ThreadId, continuation.Result);
                    Assert.IsTrue(eventCame.Wait(Patience));
                    Assert.AreEqual(context.ThreadId, eventThread);
                }
                finally
                {
                    release.Set();  // a failed check must not leave the context's thread held
                    client.Dispose();
                }
            }
        }

        [Test]
        public void WithoutAContextEventsRunOnThePool()
        {
            using (var client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath }))
            {
                var came = new ManualResetEventSlim();
                bool onPool = false;
                client.LoginStatus0 += (sender, e) =>
                {
                    onPool = Thread.CurrentThread.IsThreadPoolThread;
                    came.Set();
                };
                Kit.Deliver(Kit.MsgLoginStatus, "{\"status\":0}");
                Assert.IsTrue(came.Wait(Patience));
                Assert.IsTrue(onPool);
            }
        }

        [Test]
        public void TheCallbackSurvivesAGarbageCollectionBetweenNotifications()
        {
            using (var client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath }))
            {
                var types = new System.Collections.Concurrent.BlockingCollection<NotifyType>();
                client.Notification += (sender, e) => types.Add(e.Type);
                foreach (string status in new[] { "3", "0" })
                {
                    Kit.Deliver(Kit.MsgLoginStatus, "{\"status\":" + status + "}");
                    NotifyType type;
                    Assert.IsTrue(types.TryTake(out type, Patience), "a notification after a collection");
                    Assert.AreEqual(status == "3" ? NotifyType.NOTIFY_LOGIN_STATUS_3 : NotifyType.NOTIFY_LOGIN_STATUS_0, type);
                    // Garbage and full collections: a delegate held by nothing but the
                    // library's pointer would be collected here.
                    for (int i = 0; i < 3; ++i)
                    {
                        for (int j = 0; j < 10000; ++j) GC.KeepAlive(new Action<int>(x => GC.KeepAlive(x + j)));
                        GC.Collect();
                        GC.WaitForPendingFinalizers();
                    }
                }
            }
        }

        [Test]
        public void TheCallbackIsOneStaticMethodHeldByAStaticFieldAndMarkedForIl2cpp()
        {
            // What Unity's IL2CPP needs, checked here since no IL2CPP runs on the build machines.
            var flags = System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic;
            var held = typeof(NxAccountClient).GetFields(flags)
                                             .Where(field => field.FieldType == typeof(NotifyFunction) &&
                                                            !field.Name.StartsWith("<", StringComparison.Ordinal))
                                             .Select(field => (NotifyFunction)field.GetValue(null)).ToList();
            Assert.AreEqual(1, held.Count, "one static field holds the callback");
            Assert.IsNotNull(held[0]);
            Assert.IsTrue(held[0].Method.IsStatic);
            var marks = held[0].Method.GetCustomAttributes(false)
                                      .Where(a => a.GetType().Name == "MonoPInvokeCallbackAttribute").ToList();
            Assert.AreEqual(1, marks.Count);
            Assert.AreEqual(typeof(NotifyFunction), ((MonoPInvokeCallbackAttribute)marks[0]).DelegateType);
        }
    }
}
