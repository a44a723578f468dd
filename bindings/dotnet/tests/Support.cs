using System;
using System.Collections.Concurrent;
using System.Diagnostics;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>A fresh kit and a client over the library built against it for every test;
    /// the client is disposed (Uninit) after it.</summary>
    public abstract class ClientFixture
    {
        protected static readonly TimeSpan Patience = TimeSpan.FromSeconds(10);
        protected NxAccountClient Client;

        [SetUp]
        public void CreateClient()
        {
            Assert.That(System.IO.File.Exists(Kit.LibraryPath), Kit.LibraryPath +
                        " is missing: build the default preset first (cmake --workflow --preset default)");
            Kit.Reset();
            Client = new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath, Start = false });
        }

        [TearDown]
        public void DisposeClient()
        {
            Client.Dispose();
            ForgetTheLibrarysSignIn();
        }

        /// <summary>The library keeps a pending sign-in even across Uninit (one that a test's timeout,
        /// cancellation, Stop or Dispose ended, or a failed check left waiting): a closed page ends
        /// it, so that the next test's login finds nothing pending. On a kit reset, which a test's
        /// refused start would otherwise refuse here too.</summary>
        internal static void ForgetTheLibrarysSignIn()
        {
            Kit.Reset();
            using (new NxAccountClient(new NxAccountOptions { LibraryPath = Kit.LibraryPath }))
                Kit.Deliver(Kit.MsgSignInPageClosed, "{}");
        }

        /// <summary>The task's result, or a failure when it takes longer than a test may wait.</summary>
        protected static async Task<T> Within<T>(Task<T> task)
        {
            if (await Task.WhenAny(task, Task.Delay(Patience)) != task) Assert.Fail("no outcome within " + Patience);
            return await task;
        }

        /// <summary>The exception the task fails with.</summary>
        protected static async Task<TException> Failure<TException>(Task task) where TException : Exception
        {
            if (await Task.WhenAny(task, Task.Delay(Patience)) != task) Assert.Fail("no outcome within " + Patience);
            try
            {
                await task;
            }
            catch (TException error)
            {
                return error;
            }
            Assert.Fail("the task did not fail with " + typeof(TException).Name);
            return null;
        }

        /// <summary>Waits until <paramref name="count"/> sign-in exports have returned (and kept their
        /// sign-in): a login before that would find nothing pending.</summary>
        protected static void WaitForSignInExits(int count)
        {
            var clock = Stopwatch.StartNew();
            while (Kit.SignInExits() < count)
            {
                if (clock.Elapsed > Patience) Assert.Fail("the sign-in export did not return");
                Thread.Sleep(2);
            }
        }

        /// <summary>The client's resolved exports, which a test may wrap: they are the process's
        /// one set, so a test puts back what it replaced.</summary>
        internal static NativeExports ExportsOf(NxAccountClient client) =>
            (NativeExports)PrivateField(client, "_lib").GetValue(client);

        /// <summary>Waits until only <paramref name="count"/> sign-ins are still on their pool threads:
        /// the others have returned from their export and kept or settled their task.</summary>
        protected static void WaitForSignInCallsRunning(NxAccountClient client, int count)
        {
            var running = PrivateField(client, "_signInCalls");
            var clock = Stopwatch.StartNew();
            while ((int)running.GetValue(client) > count)
            {
                if (clock.Elapsed > Patience) Assert.Fail("the sign-ins did not leave their pool threads");
                Thread.Sleep(2);
            }
        }

        static System.Reflection.FieldInfo PrivateField(NxAccountClient client, string name)
        {
            var field = typeof(NxAccountClient).GetField(
                name, System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic);
            if (field == null) throw new MissingFieldException(nameof(NxAccountClient), name);
            return field;
        }

        /// <summary>A sign-in that the library keeps for later, started and returned from its export.</summary>
        protected Task<SignInResult> PendingSignIn(string appId = "10086", string scope = "openid")
        {
            int exits = Kit.SignInExits();
            Kit.QueueSignInState(1);
            Task<SignInResult> signIn = Client.SignInAsync(appId, scope);
            WaitForSignInExits(exits + 1);
            return signIn;
        }

        /// <summary>The next argument an event handler receives, registered by <paramref name="add"/>.</summary>
        protected static T NextOf<T>(Action<Action<T>> add)
        {
            var arrived = new BlockingCollection<T>();
            add(arrived.Add);
            T value;
            if (!arrived.TryTake(out value, Patience)) Assert.Fail("the event did not come");
            return value;
        }
    }

    /// <summary>A SynchronizationContext with one thread of its own, as a UI thread has: posted work
    /// runs there in order. It records that thread, and can be held busy.</summary>
    public sealed class SingleThreadContext : SynchronizationContext, IDisposable
    {
        readonly BlockingCollection<Action> _work = new BlockingCollection<Action>();
        readonly Thread _thread;

        public SingleThreadContext()
        {
            _thread = new Thread(Run) { IsBackground = true, Name = "test UI thread" };
            _thread.Start();
        }

        public int ThreadId => _thread.ManagedThreadId;

        void Run()
        {
            SetSynchronizationContext(this);
            foreach (Action action in _work.GetConsumingEnumerable()) action();
        }

        public override void Post(SendOrPostCallback callback, object state) => _work.Add(() => callback(state));

        public override void Send(SendOrPostCallback callback, object state)
        {
            if (Thread.CurrentThread == _thread)
            {
                callback(state);
                return;
            }
            using (var done = new ManualResetEventSlim())
            {
                Exception error = null;
                Post(_ =>
                {
                    try
                    {
                        callback(state);
                    }
                    catch (Exception e)
                    {
                        error = e;
                    }
                    done.Set();
                }, null);
                done.Wait();
                if (error != null) throw error;
            }
        }

        /// <summary>Runs an asynchronous function on the context's thread and gives its task.</summary>
        public Task<T> Run<T>(Func<Task<T>> function)
        {
            var result = new TaskCompletionSource<Task<T>>();
            Post(_ => result.SetResult(function()), null);
            return result.Task.Unwrap();
        }

        // A thread that a failed test left blocked is left behind (it is a background thread), so
        // that the failure is reported instead of hanging the run.
        public void Dispose()
        {
            _work.CompleteAdding();
            _thread.Join(TimeSpan.FromSeconds(10));
        }
    }
}
