// Compiled by `npm run typecheck` (tsc --noEmit): the package's types as an
// Electron main process would use them.
import * as nx from '../..';
import { NxAccountError, type SignInResult } from '../..';

export async function signInWithTimeout(appId: string): Promise<string | null> {
  nx.load({ libraryPath: 'C:\\Program Files\\Editor\\NxAccountSdk.dll' });
  nx.events.on('accountCenterClosed', () => undefined);
  nx.events.on('passwordVerifyResult', (message: string) => JSON.parse(message));
  nx.events.on('notification', ({ type, name, data }) => `${type} ${name} ${data ?? ''}`);
  try {
    const result: SignInResult = await nx.signIn(
      { appId, scope: 'openid', extendedParams: { display: 'popup' } },
      { signal: AbortSignal.timeout(60_000) },
    );
    return result.accessCode;
  } catch (error) {
    if (error instanceof NxAccountError && error.kind === 'notification' && error.code === 2) return null;
    throw error;
  }
}

export function queries(): [boolean, number, string, boolean] {
  return [nx.isAccountLoggedIn(), nx.hasAccountChanged('7310245'), nx.getOAuthDomain(), nx.isSupportAccount('DE')];
}

// @ts-expect-error appId is required
nx.signIn({ scope: 'openid' });
// @ts-expect-error no such event
nx.events.on('accountCentreClosed', () => undefined);
