import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  callErrors, DOCS_PATH, readBridgeContract, renderDocTables, renderTypes, TYPES_PATH, withDocTables,
} from './testing/bridge-contract';

// What is rendered from the bridge's contract stays as the contract says. With
// UPDATE_BRIDGE_CONTRACT=1 the test rewrites the files instead.
const update = process.env.UPDATE_BRIDGE_CONTRACT === '1';
const contract = readBridgeContract();

describe.each([
  ['the page\'s argument types', TYPES_PATH, () => renderTypes(contract)],
  ['the tables of docs/bridge.md', DOCS_PATH, () => withDocTables(readFileSync(DOCS_PATH, 'utf8'), renderDocTables(contract))],
])('%s', (_name, path, render) => {
  it('are rendered from the contract', () => {
    const rendered = render();
    if (update) writeFileSync(path, rendered);
    expect(readFileSync(path, 'utf8'), `${path} is stale: rerun with UPDATE_BRIDGE_CONTRACT=1`).toBe(rendered);
  });
});

describe('a call checked against the contract', () => {
  it.each<[string, string, unknown, string[]]>([
    ['fits', 'set_window_geometry', { x: -1, y: 2, width: 3, height: 4 }, []],
    ['lacks a required argument', 'set_window_geometry', { x: 1, y: 2, width: 3 },
      ['set_window_geometry.height is required (i32)']],
    ['names an argument the contract lacks', 'wav_dump_stop', { streamId: 's', id: 1 }, ['wav_dump_stop.id is not in the contract']],
    ['passes a number outside u32', 'virtual_display_plug_out', { connectorIndex: -1 },
      ['virtual_display_plug_out.connectorIndex is not u32: -1']],
    ['passes a fraction for an integer', 'set_window_geometry', { x: 1.5, y: 2, width: 3, height: 4 },
      ['set_window_geometry.x is not i32: 1.5']],
    ['leaves out optional arguments or sends null', 'start_audio_capture', { mode: 'mic', source: null }, []],
    ['sends a string for a boolean', 'plugin:window|set_resizable', { value: 'yes' },
      ['plugin:window|set_resizable.value is not boolean: "yes"']],
    ['checks the fields of an object type', 'plugin:window|set_size', { value: { width: 1 } },
      ['plugin:window|set_size.value.height is required (pixels)']],
    ['takes null for an optional object', 'plugin:window|set_min_size', { value: null }, []],
    ['names an operation the contract lacks', 'plugin:window|show', {}, ['plugin:window|show is not in the contract']],
    ['sends JSON to the raw-bytes command', 'wav_dump_write', { streamId: 's' }, ['wav_dump_write takes raw bytes']],
    ['sends raw bytes to the raw-bytes command', 'wav_dump_write', new Float32Array([1]), []],
  ])('%s', (_name, command, args, errors) => {
    expect(callErrors(contract, command, args)).toEqual(errors);
  });
});
