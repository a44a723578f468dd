using System;
using System.Diagnostics;
using System.IO;
using System.Linq;
using NUnit.Framework;

namespace NxAccount.Tests
{
    /// <summary>The package's enums, names and texts are the header's: a small C program built
    /// against NxAccountSdk.h prints what its static inline functions return for every value, and
    /// the generated tables must say the same.</summary>
    [TestFixture]
    public class HeaderTests
    {
        const string Program = @"
#include <stdio.h>
#include ""NxAccountSdk.h""
static void Text(const char* s) {
    for (; *s; ++s) {
        if (*s == '\\' || *s == '\t' || *s == '\n') putchar('\\');
        putchar(*s == '\t' ? 't' : *s == '\n' ? 'n' : *s);
    }
}
int main(void) {
    static const int values[] = {VALUES};
    for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i) {
        printf(""%d\t"", values[i]);
        Text(NxAccountResultName(values[i])); putchar('\t'); Text(NxAccountResultText(values[i])); putchar('\t');
        Text(NxAccountNotifyName(values[i])); putchar('\t'); Text(NxAccountNotificationText(values[i]));
        putchar('\n');
    }
    return 0;
}
";

        // NXACCOUNT_INCLUDE_DIR, else the include/ of the repository that holds the tests' assembly.
        static string HeaderDir()
        {
            string dir = Environment.GetEnvironmentVariable("NXACCOUNT_INCLUDE_DIR");
            if (!string.IsNullOrEmpty(dir)) return dir;
            for (dir = Path.GetDirectoryName(typeof(HeaderTests).Assembly.Location); dir != null;
                 dir = Path.GetDirectoryName(dir))
            {
                if (File.Exists(Path.Combine(dir, "include", "NxAccountSdk.h"))) return Path.Combine(dir, "include");
            }
            Assert.Fail("NxAccountSdk.h not found above the tests' assembly: set NXACCOUNT_INCLUDE_DIR");
            return null;
        }

        static string Run(string file, string arguments)
        {
            var start = new ProcessStartInfo(file, arguments) { UseShellExecute = false, RedirectStandardOutput = true };
            using (Process process = Process.Start(start))
            {
                string output = process.StandardOutput.ReadToEnd();
                process.WaitForExit();
                Assert.AreEqual(0, process.ExitCode, file + " " + arguments);
                return output;
            }
        }

        static string Unescape(string text) => text.Replace("\\t", "\t").Replace("\\n", "\n").Replace("\\\\", "\\");

        [Test]
        public void NamesTextsAndValuesMatchTheHeader()
        {
            if (Kit.IsWindows || !File.Exists("/usr/bin/cc")) Assert.Ignore("no C compiler");
            int[] others = { -2, 4, 14, 99, 70001 };  // no name in the header
            int[] values = Enum.GetValues(typeof(ResultCode)).Cast<int>()
                               .Concat(Enum.GetValues(typeof(NotifyType)).Cast<int>())
                               .Concat(others).Distinct().OrderBy(v => v).ToArray();
            string dir = Path.Combine(Path.GetTempPath(), "nxaccount-header-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(dir);
            try
            {
                File.WriteAllText(Path.Combine(dir, "texts.c"), Program.Replace("VALUES", string.Join(",", values)));
                Run("/usr/bin/cc", "-std=c99 -I\"" + HeaderDir() + "\" -o \"" + dir + "/texts\" \"" + dir + "/texts.c\"");
                string[] lines = Run(Path.Combine(dir, "texts"), "").Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
                Assert.AreEqual(values.Length, lines.Length);
                foreach (string line in lines)
                {
                    string[] fields = line.Split('\t').Select(Unescape).ToArray();
                    int value = int.Parse(fields[0]);
                    Assert.AreEqual(fields[1], NxAccountTexts.ResultName(value), "result name of " + value);
                    Assert.AreEqual(fields[2], NxAccountTexts.ResultText(value), "result text of " + value);
                    Assert.AreEqual(fields[3], NxAccountTexts.NotifyName(value), "notify name of " + value);
                    Assert.AreEqual(fields[4], NxAccountTexts.NotificationText(value), "notification text of " + value);
                    // Each named value is a member of its enum under the same name, and no other is.
                    Assert.AreEqual(fields[1] != "unknown", Enum.IsDefined(typeof(ResultCode), value), "ResultCode " + value);
                    if (fields[1] != "unknown") Assert.AreEqual(fields[1], ((ResultCode)value).ToString());
                    Assert.AreEqual(fields[3] != "unknown", Enum.IsDefined(typeof(NotifyType), value), "NotifyType " + value);
                    if (fields[3] != "unknown") Assert.AreEqual(fields[3], ((NotifyType)value).ToString());
                }
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }
    }
}
