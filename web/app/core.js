// The page's one door to the wasm core: everything the page shows that the
// desktop shows too (labels, ranges, presets, result texts, tables, the
// share format) comes through here. Requests and answers are objects whose
// numbers are texts; a refused request answers with an "error" text.
import createVeltraneCore from './veltrane-core.js';

export async function loadCore() {
    // The import map names this version's hashed binary.
    const wasm = import.meta.resolve('./veltrane-core.wasm');
    const module = await createVeltraneCore({ locateFile: (file) => (file.endsWith('.wasm') ? wasm : file) });
    return new Core(module);
}

export class Core {
    constructor(module) {
        this.module = module;
        const described = module.inputs();
        this.inputs = described.inputs;
        this.readingOrder = described.readingOrder;
        this.results = described.results;
        this.resultReadingOrder = described.resultReadingOrder;
        this.presets = module.presets().presets;
        this.units = module.units().units;
        this.solveOptions = module.solveOptions();
        this.version = module.version().version;
    }

    input(name) {
        return this.inputs.find((i) => i.name === name);
    }

    // The value one step up (by 1) or down (by -1), within the range; the
    // answer's error when the text is no value of that input.
    step(name, value, by) {
        return this.module.step({ name, value, by: String(by) });
    }

    recalculate(inputs) {
        return this.module.recalculate({ inputs });
    }

    // described: what the titles call the setup (a preset's or a saved
    // setup's name), else the core's own words.
    gearTable(inputs, { unit, near, limit, described }) {
        return this.module.gearTable({ inputs, unit, near, limit, described });
    }

    shift(inputs, { unit, described }) {
        return this.module.shift({ inputs, unit, described });
    }

    solve(inputs, { vary, want, tolerance, limit, described }) {
        return this.module.solve({ inputs, vary, want, tolerance, limit, described });
    }

    // A file's bytes or a text (a QR code's); setups as texts, or an error.
    readShare(content, nameForUnnamed) {
        return this.module.readShare(content, nameForUnnamed);
    }

    writeShare(setups) {
        return this.module.writeShare({ setups });
    }
}
