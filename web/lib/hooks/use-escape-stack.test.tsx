import { act, cleanup, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useEscapeStack } from './use-escape-stack';

function Dialog({ name, log, onClose }: { name: string; log: string[]; onClose: () => void }) {
  useEscapeStack(true, () => {
    log.push(name);
    onClose();
  });
  return <div>{name}</div>;
}

function Page({ log, initiallyOpen }: { log: string[]; initiallyOpen: string[] }) {
  const [open, setOpen] = useState(initiallyOpen);
  const close = (name: string) => setOpen((list) => list.filter((n) => n !== name));
  return (
    <>
      {open.map((name) => (
        <Dialog key={name} name={name} log={log} onClose={() => close(name)} />
      ))}
      <output data-testid="open">{open.join(',')}</output>
    </>
  );
}

function pressEscape(): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true, bubbles: true });
  act(() => {
    window.dispatchEvent(event);
  });
  return event;
}

afterEach(cleanup);

describe('useEscapeStack', () => {
  it('closes the dialog opened last, then the one before', () => {
    const log: string[] = [];
    const view = render(<Page log={log} initiallyOpen={['settings']} />);
    // A second dialog opens after the first.
    const second = render(<Dialog name="history" log={log} onClose={() => second.unmount()} />);

    expect(pressEscape().defaultPrevented).toBe(true);
    expect(log).toEqual(['history']);
    pressEscape();
    expect(log).toEqual(['history', 'settings']);
    expect(view.getByTestId('open').textContent).toBe('');
  });

  it('leaves Escape alone when no dialog is active', () => {
    render(<Page log={[]} initiallyOpen={[]} />);
    expect(pressEscape().defaultPrevented).toBe(false);
  });

  it('calls the latest handler and forgets a deactivated one', () => {
    const calls: string[] = [];
    function Probe({ active, label }: { active: boolean; label: string }) {
      useEscapeStack(active, () => calls.push(label));
      return null;
    }
    const base = render(<Probe active label="base" />);
    const top = render(<Probe active label="top-v1" />);
    top.rerender(<Probe active label="top-v2" />);
    pressEscape();
    top.rerender(<Probe active={false} label="top-v2" />);
    pressEscape();
    base.unmount();
    pressEscape();
    expect(calls).toEqual(['top-v2', 'base']);
  });
});
