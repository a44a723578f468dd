'use strict';
// Run in an application's folder by scripts/test-bindings.sh: two sign-ins
// whose appId would not arrive as given are refused before the library is
// even loaded, so that nothing can have been sent.
const nx = require('nxaccount');

const cases = [{ appId: 5, scope: 'openid' }, { appId: 'a\0INJECTED', scope: 'openid' }];
Promise.allSettled(cases.map((params) => nx.signIn(params))).then((outcomes) => {
  for (const { status, reason } of outcomes) console.log(status === 'rejected' ? `refused: ${reason.kind}: ${reason.message}` : 'sent');
  console.log(`library loaded: ${nx.libraryPath !== null}`);
});
