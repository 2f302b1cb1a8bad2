import { describe, expect, it } from 'vitest';
import { activeSectionIndex, editedShareCode, landingTab, mobileWebHref, shareViewerPath } from './landing';
import { storeFor } from './store-target';

const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1';
const IPAD = 'Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148';
const IPOD = 'Mozilla/5.0 (iPod touch; CPU iPhone OS 12_0 like Mac OS X)';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36';
const DESKTOP = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36';
const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 Version/17.4 Safari/605.1.15';

describe('storeFor', () => {
  it.each([
    [null, IPHONE, 'ios'],
    [null, IPAD, 'ios'],
    [null, IPOD, 'ios'],
    [null, ANDROID, 'android'],
    [null, 'SOMETHING ANDROID-LIKE', 'android'],
    [null, DESKTOP, null],
    [null, MAC, null],
    [null, '', null],
    // The query wins over the user agent, both ways.
    ['android', IPHONE, 'android'],
    ['ios', ANDROID, 'ios'],
    ['ios', DESKTOP, 'ios'],
    // Anything but the two names is no choice: the user agent decides.
    ['IOS', DESKTOP, null],
    ['windows', ANDROID, 'android'],
    ['', IPHONE, 'ios'],
  ])('platform %j on %s goes to %j', (platform, agent, store) => {
    expect(storeFor(platform, agent)).toBe(store);
  });
});

describe('landingTab', () => {
  it.each([
    ['privacy', 'privacy'],
    ['support', 'support'],
    ['terms', 'terms'],
    ['faq', null],
    ['Privacy', null],
    ['', null],
    [null, null],
  ])('%j shows %j', (value, tab) => {
    expect(landingTab(value)).toBe(tab);
  });
});

describe('the share code', () => {
  it.each([
    ['ab12cd', 'AB12CD'],
    ['  ab 12 ', '  AB 12 '],
    ['abcdefghijkl', 'ABCDEFGHIJ'],
    ['ß', 'SS'],
  ])('an edit to %j holds %j', (typed, held) => {
    expect(editedShareCode(typed)).toBe(held);
  });

  it.each([
    ['AB12', '/share?code=AB12'],
    ['  AB12  ', '/share?code=AB12'],
    ['A B', '/share?code=A%20B'],
    ['A&B=C', '/share?code=A%26B%3DC'],
    ['', null],
    ['   ', null],
  ])('%j submits to %j', (code, path) => {
    expect(shareViewerPath(code)).toBe(path);
  });
});

describe('mobileWebHref', () => {
  it.each([
    ['m.vemora.app', 'https://m.vemora.app'],
    ['https://m.example.test/app', 'https://m.example.test/app'],
    ['http://127.0.0.1:8080', 'http://127.0.0.1:8080'],
  ])('%s links to %s', (address, href) => {
    expect(mobileWebHref(address)).toBe(href);
  });
});

describe('activeSectionIndex', () => {
  it.each([
    [[-500, -101, 50, 150], 2],
    [[-100, 150], 0],
    [[-101, 200], 1],
    [[-2000, -101, 201, 900], null],
    [[0, 10, 20], 0],
    [[], null],
  ])('tops %j make section %j active', (tops, index) => {
    expect(activeSectionIndex(tops)).toBe(index);
  });
});
