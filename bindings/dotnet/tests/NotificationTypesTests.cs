using System;
using System.Collections.Generic;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>Every notification type of the header (NotifyType is generated from it) has one place
    /// in the client: NOTIFY_SIGNED_IN, a sign-in failure, a page result or a plain event. A type added
    /// to the header fails here until the client gives it one.</summary>
    [TestFixture]
    public class NotificationTypesTests
    {
        static List<string> PlacesOf(NotifyType type)
        {
            var places = new List<string>();
            if (type == NotifyType.NOTIFY_SIGNED_IN) places.Add("NOTIFY_SIGNED_IN");
            else if (SignInOutcome.Of((int)type, null, null) != null) places.Add("SignInOutcome.Of");
            if (NxAccountClient.IsPageResult(type)) places.Add("NxAccountClient.IsPageResult");
            if (type != NotifyType.NOTIFY_SIGNED_IN && NxAccountClient.PlainEvents.ContainsKey(type))
                places.Add("NxAccountClient.PlainEvents");
            return places;
        }

        [Test]
        public void EveryTypeOfTheHeaderHasOnePlace()
        {
            foreach (NotifyType type in Enum.GetValues(typeof(NotifyType)))
            {
                List<string> places = PlacesOf(type);
                Assert.AreEqual(1, places.Count, type + " (" + (int)type + ") is in " +
                                (places.Count == 0 ? "none" : string.Join(", ", places)) + " of the client");
            }
        }

    }
}
