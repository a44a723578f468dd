using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace NxAccount
{
    /// <summary>
    /// Unity's IL2CPP calls back into managed code only through static methods
    /// carrying an attribute of this name; it matches the name in any namespace,
    /// so the package declares its own and Unity needs nothing more.
    /// </summary>
    [AttributeUsage(AttributeTargets.Method)]
    sealed class MonoPInvokeCallbackAttribute : Attribute
    {
        public MonoPInvokeCallbackAttribute(Type delegateType)
        {
            DelegateType = delegateType;
        }

        public Type DelegateType { get; }
    }

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    delegate void NotifyFunction(int type, IntPtr data, IntPtr data2);

    /// <summary>The library's exports, resolved from the loaded file: their delegates and
    /// fields are generated from the header (HeaderTables.g.cs).</summary>
    sealed partial class NativeExports
    {
        internal string Path { get; private set; }

        /// <summary>Opens the first candidate that loads and resolves every export;
        /// a file that lacks some is named with those it lacks.</summary>
        internal static NativeExports Load(IList<string> candidates)
        {
            string path;
            IntPtr handle = LibraryLoader.Open(candidates, out path);
            var exports = new NativeExports { Path = path };
            var missing = new List<string>();
            exports.ResolveAll(handle, missing);
            if (missing.Count > 0)
                throw new EntryPointNotFoundException(path + " is not NxAccountSdk: it lacks " +
                                                      string.Join(", ", missing));
            return exports;
        }

        static T Resolve<T>(IntPtr handle, List<string> missing, string name) where T : class
        {
            IntPtr address = LibraryLoader.Symbol(handle, name);
            if (address != IntPtr.Zero) return Marshal.GetDelegateForFunctionPointer(address, typeof(T)) as T;
            missing.Add(name);
            return null;
        }

        internal ThreeTexts SignInOf(SignInKind kind) =>
            kind == SignInKind.AccountPicker ? AccountPickerSignIn : kind == SignInKind.Silent ? SilentSignIn : SignIn;
    }
}
