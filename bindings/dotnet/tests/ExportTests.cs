using System;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>Every export other than the sign-ins against the simulated service; the events that
    /// follow them.</summary>
    [TestFixture]
    public class ExportTests : ClientFixture
    {
        [Test]
        public void LifecycleStartStopAndARefusedStart()
        {
            Kit.Service("{}");
            Client.Start();
            Assert.IsTrue(Kit.HasReceiver);
            Assert.AreEqual(ResultCode.SDK_OK, Client.GetServiceStatus());
            Client.Stop();
            Assert.IsFalse(Kit.HasReceiver);

            Kit.SetInitStatus(8);
            var error = Assert.Throws<NxAccountException>(() => Client.Start());
            Assert.AreEqual(NxAccountErrorKind.Result, error.Kind);
            Assert.AreEqual((int)ResultCode.SDK_ERR_BASE_INIT, error.Code);
            Assert.AreEqual(ResultCode.SDK_ERR_BASE_INIT, Client.GetServiceStatus());

            Assert.Throws<InvalidOperationException>(() => new NxAccountClient(new NxAccountOptions { Start = false }),
                                                     "one client at a time");
            Client.Dispose();
            error = Assert.Throws<NxAccountException>(() => new NxAccountClient(), "Init on construction");
            Assert.AreEqual((int)ResultCode.SDK_ERR_BASE_INIT, error.Code);
            Kit.SetInitStatus(0);
            using (var started = new NxAccountClient()) Assert.IsTrue(Kit.HasReceiver, "a failed client left no trace");
        }

        [Test]
        public void QueriesGiveValuesAndThrowOnFailures()
        {
            string domain = "oauth." + string.Concat(System.Linq.Enumerable.Repeat("long", 100)) + ".example";
            Kit.Service("{\"userId\":\"u7310245\",\"oauthDomain\":\"" + domain + "\"}");
            Assert.IsTrue(Client.IsAccountLoggedIn());
            Assert.AreEqual(ResultCode.SDK_OK, Client.HasAccountChanged("u7310245"));
            Assert.AreEqual(ResultCode.SDK_ACCT_NOT_FIT, Client.HasAccountChanged("someoneElse"));
            Assert.AreEqual(domain, Client.GetOAuthDomain(), "past the first buffer size");
            Assert.IsTrue(Client.IsSupportAccount("de"));
            Assert.IsFalse(Client.IsSupportAccount("ZZ"));
            StringAssert.EndsWith("(SDK_ERR_INVALID_PARAM, 5)",
                                  Assert.Throws<NxAccountException>(() => Client.IsSupportAccount("D")).Message);

            Kit.Service("{\"signedIn\":false}");
            Assert.IsFalse(Client.IsAccountLoggedIn());
            Assert.AreEqual(ResultCode.SDK_ACCT_NOT_LOGIN, Client.HasAccountChanged("u7310245"));
            Kit.QueueNoAnswer();
            Assert.AreEqual(-1, Assert.Throws<NxAccountException>(() => Client.IsAccountLoggedIn()).Code);
            Kit.QueueOk("{\"domain\":\"\"}");
            Assert.AreEqual("SDK_ERR_FAILED", Assert.Throws<NxAccountException>(() => Client.GetOAuthDomain()).CodeName);
        }

        [Test]
        public void PagesGiveTheirCodesAndTheUsersStepsComeAsEvents()
        {
            Kit.Service("{\"realNameStatus\":2,\"followUpDelayMs\":20}");
            var centerClosed = new System.Collections.Concurrent.BlockingCollection<EventArgs>();
            Client.AccountCenterClosed += (sender, e) => centerClosed.Add(e);
            foreach (string exParam in new[] { null, "{\"tab\":\"security\"}" })
            {
                Assert.AreEqual(ResultCode.SDK_OK, Client.OpenAccountCenter(exParam));
                EventArgs closed;
                Assert.IsTrue(centerClosed.TryTake(out closed, Patience), "closed after " + (exParam ?? "no parameter"));
                var body = Kit.Requests()[Kit.Requests().Count - 1].Body;
                Assert.AreEqual(exParam, body.ContainsKey("exParam") ? body["exParam"] : null);
            }
            var realName = new System.Collections.Concurrent.BlockingCollection<string>();
            Client.RealNameStatus2 += (sender, e) => realName.Add("status 2");  // raised inside the call
            Client.RealNameAuth += (sender, e) => realName.Add("verified");
            Client.RealNameClosed += (sender, e) => realName.Add("closed unverified");
            Assert.AreEqual(ResultCode.SDK_OK, Client.OpenRealNameInfo("10086", "launcher"));
            Kit.Deliver(Kit.MsgRealNameClosed, "{\"authStatus\":0}");
            var names = new System.Collections.Generic.List<string>();
            string name;
            while (names.Count < 3 && realName.TryTake(out name, Patience)) names.Add(name);
            // Without a context the events run on the pool, in no given order.
            CollectionAssert.AreEquivalent(new[] { "status 2", "verified", "closed unverified" }, names);
            Assert.AreEqual(ResultCode.SDK_ERR_INVALID_PARAM, Client.OpenRealNameInfo("10086", null));
            Assert.IsNotNull(NextOf<EventArgs>(handler =>
            {
                Client.OobeLoginStatus1 += (sender, e) => handler(e);
                Assert.AreEqual(ResultCode.SDK_OK, Client.OpenOOBELogin());
            }));
        }

        [Test]
        public void PasswordCheckAndChildGrowthPassTheServicesMessage()
        {
            Kit.Service("{\"followUpDelayMs\":20}");
            Assert.AreEqual("{\"verifyResult\":\"passed\"}", NextOf<PageResultEventArgs>(handler =>
            {
                Client.PasswordVerifyResult += (sender, e) => handler(e);
                Assert.AreEqual(ResultCode.SDK_OK, Client.VerifyPassword(1));
            }).Message);
            Assert.AreEqual(ResultCode.SDK_ERR_INVALID_PARAM, Client.VerifyPassword(2));
            Assert.AreEqual("{\"guardianResult\":\"approved\"}", NextOf<PageResultEventArgs>(handler =>
            {
                Client.GrowUpResult += (sender, e) => handler(e);
                Assert.AreEqual(ResultCode.SDK_OK, Client.OpenChildGrowUp());
            }).Message);
            Kit.Service("{\"vemiErrType\":70001}");
            Assert.AreEqual(70001, (int)Client.OpenChildGrowUp(), "the service's own error type, untranslated");
        }

        [Test]
        public void LogoutRestrictionAndALoginWithNothingPending()
        {
            Kit.Service("{}");
            Assert.AreEqual(ResultCode.SDK_ERR_FAILED, Client.SetLogoutEnable("{\"name\":\"Editor\"}"), "before Start");
            Client.Start();
            Assert.AreEqual(ResultCode.SDK_OK, Client.SetLogoutEnable("{\"name\":\"Editor\"}"));
            Assert.AreEqual("Editor", Kit.Requests()[Kit.Requests().Count - 1].Body["name"]);
            Assert.AreEqual(ResultCode.SDK_ERR_INVALID_PARAM, Client.SetLogoutEnable("not json"));
            Assert.IsNotNull(NextOf<EventArgs>(handler =>
            {
                Client.LoggedIn += (sender, e) => handler(e);
                Kit.Login();
            }));
        }
    }
}
