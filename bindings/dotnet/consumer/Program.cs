// A console program that signs in as a desktop application would: its main
// thread runs a loop of posted work, as a UI thread does, and awaits the
// sign-in there. Build it against the package and run it against the test
// kit's simulated service:
//     mcs -r:NxAccount.dll -out:SignIn.exe Program.cs
//     NXTESTKIT_SCENARIO=testkit/scenarios/sign-in-after-login.json mono SignIn.exe
using System;
using System.Collections.Concurrent;
using System.Threading;
using System.Threading.Tasks;
using NxAccount;

sealed class MainLoop : SynchronizationContext
{
    readonly BlockingCollection<Action> _work = new BlockingCollection<Action>();

    public override void Post(SendOrPostCallback callback, object state) => _work.Add(() => callback(state));

    // Runs main on this thread until it ends; its exception, if any, comes out here.
    public void Run(Func<Task> main)
    {
        SetSynchronizationContext(this);
        Task running = null;
        Post(_ =>
        {
            running = main();
            running.ContinueWith(done => _work.CompleteAdding(), TaskScheduler.Default);
        }, null);
        foreach (Action action in _work.GetConsumingEnumerable()) action();
        running.GetAwaiter().GetResult();
    }
}

static class Program
{
    static int Main()
    {
        int exitCode = 1;
        int mainThread = Thread.CurrentThread.ManagedThreadId;
        new MainLoop().Run(async () =>
        {
            using (var account = new NxAccountClient())  // found in runtimes/<rid>/native beside this program
            {
                account.LoggedIn += (sender, e) => Console.WriteLine("logged in with nothing pending");
                try
                {
                    SignInResult result = await account.SignInAsync("10086", "openid profile", null,
                                                                    TimeSpan.FromMinutes(5));
                    bool onMain = Thread.CurrentThread.ManagedThreadId == mainThread;
                    Console.WriteLine("access code " + result.AccessCode.Substring(0, 4) + "... on the main thread: " +
                                      (onMain ? "yes" : "no"));
                    Console.WriteLine("account information " + result.AccountInfoJson);
                    exitCode = onMain ? 0 : 1;
                }
                catch (NxAccountException error) when (error.Kind == NxAccountErrorKind.Notification &&
                                                       error.Code == (int)NotifyType.NOTIFY_SIGN_IN_CLOSED)
                {
                    Console.WriteLine("the user closed the sign-in page");
                }
                catch (NxAccountException error)
                {
                    Console.WriteLine("sign-in failed: " + error.Message);
                }
            }
        });
        return exitCode;
    }
}
