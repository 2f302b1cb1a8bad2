// The session engine's credit, document and glossary hooks, served by the credit state, the
// document creation and the glossary builder.
import { checkCredit, type CreditState } from '@/lib/credits';
import { createDocumentAndRecord, type StartFailure } from '@/lib/documents';
import { buildGlossaryTerms } from '@/lib/glossary';
import { inDesktopShell } from '@/lib/host/bridge';
import type { AccountSeam, SeamContext } from '@/lib/session';
import { mapStartError } from '@/lib/session/start-errors';

export interface AccountSeamDeps {
  credits: CreditState;
  /** The title typed so far for the new document. */
  title(): string;
  /** The page's alert, outside the desktop shell. */
  alert(message: string): void;
}

function showStartFailure(ctx: SeamContext, deps: AccountSeamDeps, failure: StartFailure): void {
  if (inDesktopShell()) ctx.store.set({ errorDialog: failure });
  else deps.alert(failure.message);
}

export function accountSeams(deps: AccountSeamDeps): AccountSeam {
  return {
    checkCredit: () => checkCredit(deps.credits),
    createDocumentAndRecord(ctx, request) {
      return createDocumentAndRecord({
        title: deps.title(),
        start: request,
        navigate: ctx.navigate,
        t: ctx.t,
        mapStartError,
        showStartFailure: (failure) => showStartFailure(ctx, deps, failure),
      });
    },
    buildGlossaryTerms: (ctx) => buildGlossaryTerms(ctx.user),
    openCreditDialog: () => deps.credits.openCreditDialog(),
  };
}
