using System;
using System.Collections.Generic;
using System.ComponentModel;
using System.IO;
using System.Runtime.InteropServices;

namespace NxAccount
{
    /// <summary>NxAccountSdk could not be loaded from any of the paths in <see cref="Tried"/>.</summary>
    public sealed class LibraryNotFoundException : DllNotFoundException
    {
        internal LibraryNotFoundException(IList<string> tried, IList<string> reasons)
            : base(Describe(tried, reasons))
        {
            Tried = new List<string>(tried).AsReadOnly();
        }

        /// <summary>Every path tried, in order.</summary>
        public IReadOnlyList<string> Tried { get; }

        static string Describe(IList<string> tried, IList<string> reasons)
        {
            var parts = new List<string>();
            for (int i = 0; i < tried.Count; ++i) parts.Add(tried[i] + " (" + reasons[i] + ")");
            return "NxAccountSdk not found; tried " + string.Join("; ", parts) +
                   ". Set NxAccountOptions.LibraryPath to the library's file, or put " + LibraryLoader.FileName() +
                   " beside the application or in runtimes/" + LibraryLoader.RuntimeId() + "/native.";
        }
    }

    /// <summary>Finds and opens the library and resolves its exports, on Windows and on Linux.</summary>
    static class LibraryLoader
    {
        internal static bool IsWindows => Environment.OSVersion.Platform == PlatformID.Win32NT;

        internal static string FileName() => IsWindows ? "NxAccountSdk.dll" : "libNxAccountSdk.so.1";

        internal static string RuntimeId() => (IsWindows ? "win-" : "linux-") + (IntPtr.Size == 8 ? "x64" : "x86");

        /// <summary>
        /// The paths to try, in order: the explicit path alone; else beside this
        /// assembly, in the application's folder, in runtimes/RID/native under
        /// each of the two, and the bare name for the system's search (on Linux
        /// LD_LIBRARY_PATH, the ldconfig cache and the system folders).
        /// </summary>
        internal static List<string> Candidates(string libraryPath, string assemblyDir, string appDir)
        {
            if (!string.IsNullOrEmpty(libraryPath)) return new List<string> { Path.GetFullPath(libraryPath) };
            string name = FileName();
            var candidates = new List<string>();
            foreach (string dir in new[] { assemblyDir, appDir })
            {
                if (string.IsNullOrEmpty(dir)) continue;
                AddOnce(candidates, Path.Combine(dir, name));
            }
            foreach (string dir in new[] { assemblyDir, appDir })
            {
                if (string.IsNullOrEmpty(dir)) continue;
                AddOnce(candidates, Path.Combine(dir, "runtimes", RuntimeId(), "native", name));
            }
            candidates.Add(name);
            return candidates;
        }

        static void AddOnce(List<string> list, string path)
        {
            string full = Path.GetFullPath(path);
            if (!list.Contains(full)) list.Add(full);
        }

        internal static List<string> DefaultCandidates(string libraryPath)
        {
            string assemblyDir = null;
            try
            {
                string location = typeof(LibraryLoader).Assembly.Location;  // empty when loaded from bytes
                if (!string.IsNullOrEmpty(location)) assemblyDir = Path.GetDirectoryName(location);
            }
            catch (NotSupportedException)
            {
            }
            return Candidates(libraryPath, assemblyDir, AppDomain.CurrentDomain.BaseDirectory);
        }

        /// <summary>Opens the first candidate that loads; the error names each one and why it failed.</summary>
        internal static IntPtr Open(IList<string> candidates, out string opened)
        {
            var reasons = new List<string>();
            foreach (string path in candidates)
            {
                string reason;
                IntPtr handle = OpenOne(path, out reason);
                if (handle != IntPtr.Zero)
                {
                    opened = path;
                    return handle;
                }
                reasons.Add(reason);
            }
            throw new LibraryNotFoundException(candidates, reasons);
        }

        /// <summary>The address of an export, or zero.</summary>
        internal static IntPtr Symbol(IntPtr handle, string name) =>
            IsWindows ? Windows.GetProcAddress(handle, name) : Posix.dlsym(handle, name);

        static IntPtr OpenOne(string path, out string reason)
        {
            reason = null;
            if (IsWindows)
            {
                // With a folder, the folder of the DLL is searched for the DLLs it
                // needs, so qvscore_base.dll is found beside NxAccountSdk.dll.
                bool hasFolder = path.IndexOf('\\') >= 0 || path.IndexOf('/') >= 0;
                IntPtr module = Windows.LoadLibraryExW(path, IntPtr.Zero,
                                                       hasFolder ? Windows.LoadWithAlteredSearchPath : 0);
                if (module == IntPtr.Zero) reason = new Win32Exception(Marshal.GetLastWin32Error()).Message;
                return module;
            }
            IntPtr handle = Posix.dlopen(path, Posix.RtldNow);
            if (handle == IntPtr.Zero)
            {
                IntPtr error = Posix.dlerror();
                reason = error == IntPtr.Zero ? "dlopen failed" : Utf8.Read(error);
            }
            return handle;
        }

        static class Windows
        {
            internal const uint LoadWithAlteredSearchPath = 0x00000008;

            [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
            internal static extern IntPtr LoadLibraryExW(string fileName, IntPtr file, uint flags);

            [DllImport("kernel32", CharSet = CharSet.Ansi, ExactSpelling = true)]
            internal static extern IntPtr GetProcAddress(IntPtr module, string name);
        }

        static class Posix
        {
            internal const int RtldNow = 2;

            [DllImport("libdl.so.2")]
            internal static extern IntPtr dlopen(string fileName, int flags);

            [DllImport("libdl.so.2")]
            internal static extern IntPtr dlsym(IntPtr handle, string symbol);

            [DllImport("libdl.so.2")]
            internal static extern IntPtr dlerror();
        }
    }
}
