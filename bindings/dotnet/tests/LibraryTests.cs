using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>Finding the library: the places searched, in order, and the errors that name what
    /// was looked for. The loads here open files, they register nothing.</summary>
    [TestFixture]
    public class LibraryTests
    {
        static string FileName => Kit.IsWindows ? "NxAccountSdk.dll" : "libNxAccountSdk.so.1";

        [Test]
        public void WithoutAPathBesideTheAssemblyTheApplicationThenRuntimesThenTheSystem()
        {
            string root = Path.GetTempPath();
            string assemblyDir = Path.Combine(root, "app", "lib");
            string appDir = Path.Combine(root, "app");
            string rid = (Kit.IsWindows ? "win-" : "linux-") + "x64";
            CollectionAssert.AreEqual(new[]
            {
                Path.Combine(assemblyDir, FileName), Path.Combine(appDir, FileName),
                Path.Combine(assemblyDir, "runtimes", rid, "native", FileName),
                Path.Combine(appDir, "runtimes", rid, "native", FileName), FileName,
            }, LibraryLoader.Candidates(null, assemblyDir, appDir));
            CollectionAssert.AreEqual(new[] { Path.Combine(appDir, FileName), Path.Combine(appDir, "runtimes", rid, "native", FileName), FileName },
                                      LibraryLoader.Candidates(null, appDir, appDir), "each folder once");
            CollectionAssert.AreEqual(new[] { Path.GetFullPath("x/" + FileName) },
                                      LibraryLoader.Candidates("x/" + FileName, assemblyDir, appDir), "a path alone");
        }

        [Test]
        public void AMissingLibraryNamesEveryPathTriedAndHowToSetThePath()
        {
            var tried = new List<string> { Path.Combine(Kit.LibDir, "no-such-dir", FileName), "libNoSuchNxAccount.so" };
            string opened;
            var error = Assert.Throws<LibraryNotFoundException>(() => LibraryLoader.Open(tried, out opened));
            CollectionAssert.AreEqual(tried, error.Tried);
            StringAssert.StartsWith("NxAccountSdk not found; tried " + tried[0] + " (", error.Message);
            StringAssert.Contains("; " + tried[1] + " (", error.Message);
            StringAssert.Contains("Set NxAccountOptions.LibraryPath", error.Message);
            Assert.IsInstanceOf<DllNotFoundException>(error);
        }

        [Test]
        public void ALibraryThatIsNotNxAccountSdkIsNamedWithTheExportsItLacks()
        {
            var error = Assert.Throws<EntryPointNotFoundException>(
                () => NativeExports.Load(new List<string> { Kit.KitPath }));
            StringAssert.Contains(Path.GetFileName(Kit.KitPath) + " is not NxAccountSdk: it lacks Init, Uninit, ",
                                  error.Message);
        }
    }
}
