import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider } from '@/lib/i18n';
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import { OverlayCaptions, type OverlayCaptionsProps } from './OverlayCaptions';

const overlay = vi.hoisted(() => ({ placed: true }));
vi.mock('@/lib/overlay/overlay-window', () => ({ isOverlayPlaced: () => overlay.placed }));

const ROW_PX = 50;
const VIEW_PX = 300;

interface Lists {
  transcripts: TranscriptionEntry[];
  interpretations: InterpretationEntry[];
}

function lists(count: number, translated = (i: number) => `caption ${i}`): Lists {
  const transcripts: TranscriptionEntry[] = [];
  const interpretations: InterpretationEntry[] = [];
  for (let i = 0; i < count; i++) {
    transcripts.push({ role: 'user', text: `caption ${i}`, timestamp: '00 : 01', source: 'mic', lang: 'en' });
    interpretations.push({ role: 'user', text: translated(i), timestamp: '00 : 01' });
  }
  return { transcripts, interpretations };
}

// jsdom has no layout: every caption row is 50 px high, the scroll area 300 px.
let scrollTop = 0;
function installLayout() {
  vi.spyOn(HTMLElement.prototype, 'offsetTop', 'get').mockImplementation(function (this: HTMLElement) {
    if (!this.hasAttribute('data-caption-index')) return 0;
    return [...(this.parentElement?.children ?? [])].indexOf(this) * ROW_PX;
  });
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.hasAttribute('data-caption-scroll') ? this.querySelectorAll('[data-caption-index]').length * ROW_PX : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.hasAttribute('data-caption-scroll') ? VIEW_PX : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'scrollTop', 'get').mockImplementation(function (this: HTMLElement) {
    return this.hasAttribute('data-caption-scroll') ? scrollTop : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'scrollTop', 'set').mockImplementation(function (this: HTMLElement, value: number) {
    if (this.hasAttribute('data-caption-scroll')) scrollTop = value;
  });
}

function panelProps(l: Lists, version: number, extra: Partial<OverlayCaptionsProps> = {}): OverlayCaptionsProps {
  return {
    transcriptionArray: l.transcripts,
    interpretationArray: l.interpretations,
    interpretationVersion: version,
    textFontSize: 16,
    align: 'center',
    inFlow: true,
    inputLangCode: 'en',
    outputLangCode: 'ko',
    onFontSizeChange: () => {},
    onAlignChange: () => {},
    ...extra,
  };
}

function renderPanel(l: Lists, version = 1, extra: Partial<OverlayCaptionsProps> = {}) {
  const view = render(
    <LanguageProvider>
      <OverlayCaptions {...panelProps(l, version, extra)} />
    </LanguageProvider>,
  );
  return {
    ...view,
    update: (v: number, more: Partial<OverlayCaptionsProps> = {}) =>
      view.rerender(
        <LanguageProvider>
          <OverlayCaptions {...panelProps(l, v, { ...extra, ...more })} />
        </LanguageProvider>,
      ),
  };
}

const scrollArea = () => document.querySelector<HTMLElement>('[data-caption-scroll]')!;
const renderedIndexes = () => [...document.querySelectorAll('[data-caption-index]')].map((e) => Number(e.getAttribute('data-caption-index')));
const interpretationOf = (index: number) => document.querySelector(`[data-caption-index="${index}"] [data-interpretation]`)?.textContent ?? null;
/** The caption at the top edge of the visible part of the scroll area. */
const captionAtViewTop = () => renderedIndexes()[Math.floor(scrollTop / ROW_PX)];

function userScrollTo(top: number) {
  act(() => {
    scrollTop = top;
    fireEvent.wheel(scrollArea());
    fireEvent.scroll(scrollArea());
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  scrollTop = 0;
  installLayout();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__lc_zoom;
  window.localStorage.clear();
});

const settle = (ms = 200) => act(() => vi.advanceTimersByTime(ms));

describe('OverlayCaptions', () => {
  it('renders the newest 150 of 400 and, near the top, 150 more with the same caption under the view', () => {
    renderPanel(lists(400));
    settle();
    expect(renderedIndexes()[0]).toBe(250);
    expect(renderedIndexes().at(-1)).toBe(399);
    expect(scrollTop).toBe(150 * ROW_PX - VIEW_PX);

    userScrollTo(100);
    const before = captionAtViewTop();
    expect(before).toBe(252);
    expect(renderedIndexes()[0]).toBe(100);
    expect(renderedIndexes()).toHaveLength(300);
    expect(captionAtViewTop()).toBe(before);
  }, 20_000);

  it('types a new interpretation at one character per 15 ms; an equal one shows only the transcript', () => {
    const l = lists(2);
    const view = renderPanel(l, 1);
    settle();
    expect(interpretationOf(1)).toBeNull();
    expect(document.querySelector('[data-caption-index="1"] [data-transcript]')!.textContent).toBe('caption 1');

    l.interpretations[1].text = '자막 하나';
    view.update(2);
    const shown: Array<string | null> = [interpretationOf(1)];
    for (let step = 0; step < 6; step++) {
      act(() => vi.advanceTimersByTime(15));
      shown.push(interpretationOf(1));
    }
    expect(shown).toEqual(['█', '자█', '자막█', '자막 █', '자막 하█', '자막 하나█', '자막 하나']);
    expect(interpretationOf(0)).toBeNull();
  });

  it('shows a reopened document at once, without typing', () => {
    renderPanel(lists(3, (i) => `번역 ${i}`), 1);
    expect([0, 1, 2].map(interpretationOf)).toEqual(['번역 0', '번역 1', '번역 2']);
    expect(document.body.textContent).not.toContain('█');
  });

  it('shows another document opened in the same panel at once, without typing', () => {
    const l = lists(2);
    const view = renderPanel(l, 3);
    const next = lists(4, (i) => `다른 문서 ${i}`);
    l.transcripts.splice(0, 2);
    l.interpretations.splice(0, 2);
    view.update(0);
    l.transcripts.push(...next.transcripts);
    l.interpretations.push(...next.interpretations);
    view.update(1);
    expect([0, 1, 2, 3].map(interpretationOf)).toEqual(['다른 문서 0', '다른 문서 1', '다른 문서 2', '다른 문서 3']);
    expect(document.body.textContent).not.toContain('█');
  });

  it('labels speaker 0 as speaker 1 and shows no label without a speaker', () => {
    const l = lists(3);
    l.transcripts[0].speakerNum = 0;
    l.transcripts[2].speakerNum = 4;
    renderPanel(l);
    const labels = [0, 1, 2].map((i) => document.querySelector(`[data-caption-index="${i}"] [data-speaker-label]`)?.textContent ?? null);
    expect(labels).toEqual(['Speaker 1', null, 'Speaker 5']);
  });

  it.each([
    ['zh', 'right'],
    ['zh-CN', 'right'],
    ['ko', 'left'],
    [undefined, 'left'],
  ])('input ko, output zh-TW, transcript language %s: %s bubble', (lang, side) => {
    const l = lists(1);
    l.transcripts[0].lang = lang;
    renderPanel(l, 1, { inputLangCode: 'ko', outputLangCode: 'zh-TW' });
    expect(document.querySelector('[data-caption-index="0"]')!.getAttribute('data-side')).toBe(side);
  });

  it('draws a caption in the output language on the left when input and output are the same language', () => {
    const l = lists(1);
    l.transcripts[0].lang = 'zh';
    renderPanel(l, 1, { inputLangCode: 'zh-CN', outputLangCode: 'zh-TW' });
    expect(document.querySelector('[data-caption-index="0"]')!.getAttribute('data-side')).toBe('left');
  });

  it('divides the font sizes by the page zoom: 120 % with font 16 gives 13 / 8 / 9 px', () => {
    window.__lc_zoom = 1.2;
    const l = lists(1, () => 'translated');
    l.transcripts[0].speakerNum = 0;
    renderPanel(l);
    const sizes = () => ['[data-interpretation]', '[data-transcript]', '[data-speaker-label]'].map((s) => (document.querySelector(s) as HTMLElement).style.fontSize);
    expect(sizes()).toEqual(['13px', '8px', '9px']);
    act(() => void window.dispatchEvent(new CustomEvent('lc-zoom-changed', { detail: { zoomFactor: 0.8 } })));
    expect(sizes()).toEqual(['20px', '12px', '10px']);
    act(() => void window.dispatchEvent(new CustomEvent('lc-zoom-changed', { detail: { zoomFactor: 0 } })));
    expect(sizes()).toEqual(['13px', '8px', '9px']);
  });

  it('stops following when the user scrolls up a few pixels, until the jump button', () => {
    const l = lists(20);
    const view = renderPanel(l, 1);
    settle(1000);
    const bottom = 20 * ROW_PX - VIEW_PX;
    expect(scrollTop).toBe(bottom);
    expect(screen.queryByText('Scroll to bottom')).toBeNull();

    userScrollTo(bottom - 13);
    const more = lists(25);
    l.transcripts.push(...more.transcripts.slice(20));
    l.interpretations.push(...more.interpretations.slice(20));
    view.update(2);
    settle();
    expect(scrollTop).toBe(bottom - 13);

    fireEvent.click(screen.getByText('Scroll to bottom'));
    settle(600);
    expect(scrollTop).toBe(25 * ROW_PX - VIEW_PX);
    expect(screen.queryByText('Scroll to bottom')).toBeNull();

    userScrollTo(25 * ROW_PX - VIEW_PX - 12);
    expect(screen.queryByText('Scroll to bottom')).toBeNull();
  });

  it('shows the start hint while no transcript has text, unless already recording', () => {
    const l = lists(2);
    l.transcripts.forEach((e) => (e.text = '  '));
    const view = renderPanel(l);
    expect(document.querySelector('[data-start-hint]')!.textContent).toBe('Press the Start button below to start Realtime Interpretation.');
    view.update(1, { isRecording: true });
    expect(document.querySelector('[data-start-hint]')).toBeNull();
  });

  it('a document that failed to load says so, above the captions that are in, with its retry', () => {
    const retry = vi.fn();
    const view = renderPanel(lists(2), 1, { documentLoad: 'failed', onDocumentLoadRetry: retry });
    expect([document.querySelector('[data-document-load="failed"] p')?.textContent, renderedIndexes()])
      .toEqual(['This document could not be loaded. Recording into it stays off until it loads, so that nothing stored is overwritten.', [0, 1]]);
    fireEvent.click(document.querySelector('[data-document-load-retry]')!);
    expect(retry).toHaveBeenCalledTimes(1);
    view.update(1, { documentLoad: 'none' });
    expect(document.querySelector('[data-document-load]')).toBeNull();
  });

  it('renders remote text as text, never as markup', () => {
    const l = lists(1, () => '<img src=x onerror="window.__pwned=1">');
    l.transcripts[0].text = '<script>window.__pwned=1</script>';
    renderPanel(l);
    expect(document.querySelector('[data-caption-index="0"] img, [data-caption-index="0"] script')).toBeNull();
    expect(interpretationOf(0)).toBe('<img src=x onerror="window.__pwned=1">');
  });

  describe('in the desktop shell', () => {
    let host: ReturnType<typeof installFakeHost>;
    beforeEach(() => {
      host = installFakeHost();
    });
    afterEach(() => host.uninstall());

    it('a press on a bubble selects text; a press on the empty panel moves the window', () => {
      renderPanel(lists(1));
      fireEvent.mouseDown(document.querySelector('[data-caption-bubble]')!, { button: 0 });
      fireEvent.mouseDown(screen.getByText('caption 0'), { button: 0 });
      expect(host.commands()).not.toContain('plugin:window|start_dragging');
      fireEvent.mouseDown(document.querySelector('[data-overlay-captions]')!, { button: 0 });
      expect(host.commands()).toContain('plugin:window|start_dragging');
    });

    it('keeps the stored panel size in step with the placed window and the reset', () => {
      renderPanel(lists(1));
      overlay.placed = false;
      Object.assign(window, { innerHeight: 600, innerWidth: 500 });
      act(() => void window.dispatchEvent(new CustomEvent('lc-zoom-changed', { detail: { zoomFactor: 1 } })));
      expect(localStorage.getItem('lc_overlay_max_height')).toBeNull();
      overlay.placed = true;
      Object.assign(window, { innerHeight: 900, innerWidth: 500 });
      act(() => void window.dispatchEvent(new Event('resize')));
      expect([localStorage.getItem('lc_overlay_max_height'), localStorage.getItem('lc_overlay_max_width')]).toEqual(['747', '500']);
      act(() => void window.dispatchEvent(new Event('lc-overlay-reset-geometry')));
      expect([localStorage.getItem('lc_overlay_max_height'), localStorage.getItem('lc_overlay_max_width')]).toEqual(['320', '700']);
    });
  });
});
