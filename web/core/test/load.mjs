// Where the tests find the two builds, and the wasm core loaded as the page
// loads it (its bytes handed over, as Node has no fetch of files).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const source = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
export const wasmDir = process.env.VELTRANE_WASM_DIR ?? join(source, 'build-wasm', 'web');
export const nativeBuild = process.env.VELTRANE_NATIVE_BUILD ?? join(source, 'build');
export const coreHost = join(nativeBuild, 'web', 'core', 'veltrane-core-host');
export const veltraneCalc = join(nativeBuild, 'tools', 'veltrane-calc');

export async function loadCore() {
  const { default: createVeltraneCore } = await import(pathToFileURL(join(wasmDir, 'veltrane-core.js')).href);
  return createVeltraneCore({ wasmBinary: readFileSync(join(wasmDir, 'veltrane-core.wasm')) });
}
