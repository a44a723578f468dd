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

    /// <summary>The library's 18 exports, resolved from the loaded file.</summary>
    sealed class NativeExports
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int NoArgs();

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int OneText(byte[] text);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int TwoTexts(byte[] first, byte[] second);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int ThreeTexts(byte[] first, byte[] second, byte[] third);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int Buffer([In, Out] byte[] buffer, int length);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int OneInt(int value);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int Register(IntPtr callback);

        internal NoArgs Init, Uninit, GetServiceStatus, IsAccountLoggedIn, OpenAccountCenter, OpenOOBELogin,
            OpenChildGrowUp;
        internal Register RegisterNotifyFunction;
        internal ThreeTexts SignIn, AccountPickerSignIn, SilentSignIn;
        internal OneText HasAccountChanged, IsSupportAccount, OpenAccountCenterEx, SetLogoutEnable;
        internal TwoTexts OpenRealNameInfo;
        internal Buffer GetOAuthDomain;
        internal OneInt VerifyPassword;

        internal string Path { get; private set; }

        /// <summary>Opens the first candidate that loads and resolves every export;
        /// a file that lacks some is named with those it lacks.</summary>
        internal static NativeExports Load(IList<string> candidates)
        {
            string path;
            IntPtr handle = LibraryLoader.Open(candidates, out path);
            var exports = new NativeExports { Path = path };
            var missing = new List<string>();
            exports.Init = Resolve<NoArgs>(handle, missing, "Init");
            exports.Uninit = Resolve<NoArgs>(handle, missing, "Uninit");
            exports.GetServiceStatus = Resolve<NoArgs>(handle, missing, "GetServiceStatus");
            exports.RegisterNotifyFunction = Resolve<Register>(handle, missing, "RegisterNotifyFunction");
            exports.SignIn = Resolve<ThreeTexts>(handle, missing, "SignIn");
            exports.AccountPickerSignIn = Resolve<ThreeTexts>(handle, missing, "AccountPickerSignIn");
            exports.SilentSignIn = Resolve<ThreeTexts>(handle, missing, "SilentSignIn");
            exports.IsAccountLoggedIn = Resolve<NoArgs>(handle, missing, "IsAccountLoggedIn");
            exports.HasAccountChanged = Resolve<OneText>(handle, missing, "HasAccountChanged");
            exports.GetOAuthDomain = Resolve<Buffer>(handle, missing, "GetOAuthDomain");
            exports.IsSupportAccount = Resolve<OneText>(handle, missing, "IsSupportAccount");
            exports.OpenAccountCenter = Resolve<NoArgs>(handle, missing, "OpenAccountCenter");
            exports.OpenAccountCenterEx = Resolve<OneText>(handle, missing, "OpenAccountCenterEx");
            exports.OpenRealNameInfo = Resolve<TwoTexts>(handle, missing, "OpenRealNameInfo");
            exports.OpenOOBELogin = Resolve<NoArgs>(handle, missing, "OpenOOBELogin");
            exports.VerifyPassword = Resolve<OneInt>(handle, missing, "VerifyPassword");
            exports.OpenChildGrowUp = Resolve<NoArgs>(handle, missing, "OpenChildGrowUp");
            exports.SetLogoutEnable = Resolve<OneText>(handle, missing, "SetLogoutEnable");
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
