// Types of the nxaccount package: NxAccountSdk for Node.js and Electron's
// main process.
import { EventEmitter } from 'node:events';

export interface LoadOptions {
  /** Full path of NxAccountSdk.dll / libNxAccountSdk.so.1; without it the platform's usual places. */
  libraryPath?: string;
}

export interface SignInParams {
  /** The application's id; "" sends the application's client id. */
  appId: string;
  scope: string;
  /** Members sent with the request: an object, or its JSON text. */
  extendedParams?: Record<string, unknown> | string | null;
}

export interface SignInOptions {
  /** Ends the wait on the application's side; the service keeps its page open. */
  signal?: AbortSignal;
  /** Milliseconds (0 to 2147483647) to wait for an outcome by notification, then reject with a TimeoutError. */
  timeout?: number;
}

export interface SignInResult {
  accessCode: string;
  /** The account information (parsed JSON of the notification's data2); null when there is none. */
  accountInfo: unknown;
}

export interface Notification {
  type: number;
  /** The header's name of the type, e.g. "NOTIFY_SIGNED_IN". */
  name: string;
  data: string | null;
  data2: string | null;
}

export type NxAccountErrorKind = 'result' | 'notification' | 'stopped' | 'superseded' | 'argument';

export class NxAccountError extends Error {
  readonly name: 'NxAccountError';
  readonly kind: NxAccountErrorKind;
  /** The result code (kind 'result') or notification type (kind 'notification'); null otherwise. */
  readonly code: number | null;
  /** The header's name of the code, e.g. "SDK_ERR_BASE_13"; null when code is null. */
  readonly codeName: string | null;
  /** The header's text for the code. */
  readonly text: string;
}

export class LibraryNotFoundError extends Error {
  readonly name: 'LibraryNotFoundError';
  readonly code: 'NXACCOUNT_LIBRARY_NOT_FOUND';
  /** Every path or file name that was tried, in order. */
  readonly tried: string[];
}

export interface NxAccountEventMap {
  /** Every notification that reached the JavaScript thread (not those of a sign-in's own call). */
  notification: [notification: Notification];
  /** The user logged in while no sign-in was pending in the library. */
  loggedIn: [];
  loginStatus3: [];
  loginStatus0: [];
  realNameAuth: [];
  realNameClosed: [];
  realNameStatus2: [];
  oobeLoginStatus1: [];
  /** The service's message as JSON text, "" when it sent none. */
  passwordVerifyResult: [message: string];
  accountCenterClosed: [];
  /** The service's message as JSON text, "" when it sent none. */
  growUpResult: [message: string];
}

export interface NxAccountEvents extends EventEmitter {
  on<K extends keyof NxAccountEventMap>(event: K, listener: (...args: NxAccountEventMap[K]) => void): this;
  once<K extends keyof NxAccountEventMap>(event: K, listener: (...args: NxAccountEventMap[K]) => void): this;
  off<K extends keyof NxAccountEventMap>(event: K, listener: (...args: NxAccountEventMap[K]) => void): this;
}

/** Loads the library (the first call that needs it does so too); returns the path loaded. */
export function load(options?: LoadOptions): string;
/** The path or name that was loaded; null before. */
export const libraryPath: string | null;
/** The library's notifications other than a sign-in's outcome. */
export const events: NxAccountEvents;

export function init(): number;
/** Stops the library; sign-ins still waiting reject with kind 'stopped'. */
export function uninit(): number;
export function getServiceStatus(): number;

/** Resolves with the access code whether it came at once or after the user's login. */
export function signIn(params: SignInParams, options?: SignInOptions): Promise<SignInResult>;
export function accountPickerSignIn(params: SignInParams, options?: SignInOptions): Promise<SignInResult>;
export function silentSignIn(params: SignInParams, options?: SignInOptions): Promise<SignInResult>;

/** true when an account is signed in; false when none is, or one is still signing in. Throws NxAccountError. */
export function isAccountLoggedIn(): boolean;
/** The result code: 0 the same account, 11 another, 2001 none, 2009 / 2010 signing in, or a failure. */
export function hasAccountChanged(userId: string): number;
/** Throws NxAccountError. */
export function getOAuthDomain(): string;
/** Throws NxAccountError. */
export function isSupportAccount(countryCode: string): boolean;
/** Without an argument OpenAccountCenter, with one OpenAccountCenterEx (an object is sent as JSON text). */
export function openAccountCenter(exParam?: string | Record<string, unknown> | null): number;
export function openRealNameInfo(appId: string, sourceApp: string): number;
export function openOOBELogin(): number;
export function verifyPassword(checkType: 0 | 1 | number): number;
export function openChildGrowUp(): number;
export function setLogoutEnable(param: string | Record<string, unknown> | null): number;

/** The header's names and texts. */
export function resultName(code: number): string;
export function resultText(code: number): string;
export function notifyName(type: number): string;
export function notificationText(type: number): string;
