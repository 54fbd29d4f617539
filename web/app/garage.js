// The phone's garage: every setup kept in the browser's IndexedDB, each
// save a new revision, as the desktop's garage keeps them. A setup is held
// as the texts of its fields (the share reader's answer), so no number of
// it ever becomes a JavaScript number.
//
// One record per entry of a setup's history:
//   { id, name, change: 'saved'|'deleted'|'restored', number, savedAt, setup }
// Only saves are numbered; a deletion or a restore repeats the number of
// the save it deleted or brought back.

const DB_NAME = 'veltrane-garage';
const DB_LAYOUT = 1;

export class GarageError extends Error {
    constructor(message, name) {
        super(message);
        this.setupName = name;
    }
}

const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
});

const done = (tx) => new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('the garage could not be written'));
    tx.onerror = () => reject(tx.error);
});

// Names in the order of their code points, which is the desktop garage's
// order (UTF-8 bytes) and not that of UTF-16 units.
export function compareNames(a, b) {
    const x = [...a], y = [...b];
    for (let i = 0; i < Math.min(x.length, y.length); ++i) {
        const d = x[i].codePointAt(0) - y[i].codePointAt(0);
        if (d !== 0)
            return d;
    }
    return x.length - y.length;
}

export async function openGarage(indexedDB = globalThis.indexedDB) {
    const open = indexedDB.open(DB_NAME, DB_LAYOUT);
    open.onupgradeneeded = () => {
        const db = open.result;
        const entries = db.createObjectStore('entries', { keyPath: 'id', autoIncrement: true });
        entries.createIndex('name', 'name');
    };
    return new Garage(await request(open));
}

// A setup's state from its history, oldest entry first.
function stateOf(history) {
    const last = history[history.length - 1];
    const saves = history.filter((e) => e.change === 'saved');
    return {
        name: last.name,
        deleted: last.change === 'deleted',
        number: last.number,
        lastNumber: saves.length ? saves[saves.length - 1].number : 0,
        savedAt: last.savedAt,
        setup: last.setup,
    };
}

class Garage {
    constructor(db) {
        this.db = db;
    }

    async #all(store) {
        const entries = await request(store.getAll());
        const byName = new Map();
        for (const e of entries) {
            if (!byName.has(e.name))
                byName.set(e.name, []);
            byName.get(e.name).push(e);
        }
        for (const h of byName.values())
            h.sort((a, b) => a.id - b.id);
        return byName;
    }

    async #read(fn) {
        const tx = this.db.transaction('entries', 'readonly');
        return fn(tx.objectStore('entries'));
    }

    // Writes in one transaction: all of them or none.
    async #write(fn) {
        const tx = this.db.transaction('entries', 'readwrite');
        const store = tx.objectStore('entries');
        let result;
        try {
            result = await fn(store);
        } catch (e) {
            tx.abort();
            await done(tx).catch(() => {});
            throw e;
        }
        await done(tx);
        return result;
    }

    // The setups not deleted, at their latest entry, by name.
    async list() {
        return this.#read(async (store) => [...(await this.#all(store)).values()]
            .map(stateOf).filter((s) => !s.deleted).sort((a, b) => compareNames(a.name, b.name)));
    }

    // Deleted setups, most recently deleted first.
    async deleted() {
        return this.#read(async (store) => [...(await this.#all(store)).values()]
            .map((h) => ({ ...stateOf(h), lastId: h[h.length - 1].id }))
            .filter((s) => s.deleted).sort((a, b) => b.lastId - a.lastId));
    }

    async history(name) {
        return this.#read(async (store) => (await this.#all(store)).get(name) || []);
    }

    // The setup at its latest entry, or the save numbered.
    async load(name, number) {
        const h = await this.history(name);
        const e = number === undefined ? h[h.length - 1]
            : h.find((x) => x.change === 'saved' && x.number === number);
        if (!e)
            throw new GarageError(`No setup "${name}"` + (number === undefined ? '' : ` with revision ${number}`), name);
        return e;
    }

    #add(store, history, setup, change, number) {
        const entry = { name: setup.name, change, number, savedAt: new Date().toISOString(), setup };
        history.push(entry);
        return request(store.add(entry));
    }

    // A new setup or the next revision of the one of that name (which
    // brings back a deleted one); returns the revision's number.
    async save(setup) {
        return this.#write(async (store) => {
            const h = (await this.#all(store)).get(setup.name) || [];
            const number = (h.length ? stateOf(h).lastNumber : 0) + 1;
            await this.#add(store, h, setup, 'saved', number);
            return number;
        });
    }

    // Takes a setup off the list, keeping its history; returns the number
    // of the revision it held.
    async remove(name) {
        return this.#write(async (store) => {
            const h = (await this.#all(store)).get(name);
            if (!h || stateOf(h).deleted)
                throw new GarageError(`No setup "${name}"`, name);
            const s = stateOf(h);
            await this.#add(store, h, s.setup, 'deleted', s.number);
            return s.number;
        });
    }

    // Brings a deleted setup back as it was, or as one of its saves.
    async restore(name, number) {
        return this.#write(async (store) => {
            const h = (await this.#all(store)).get(name);
            if (!h)
                throw new GarageError(`No setup "${name}"`, name);
            const from = number === undefined ? stateOf(h)
                : h.find((x) => x.change === 'saved' && x.number === number);
            if (!from)
                throw new GarageError(`No revision ${number} of "${name}"`, name);
            await this.#add(store, h, from.setup, 'restored', from.number);
            return from.number;
        });
    }

    // Every setup saved in one transaction, or none: a name already on the
    // list is refused unless asRevisions, when it takes the next revision.
    async importSetups(setups, asRevisions = false) {
        return this.#write(async (store) => {
            const all = await this.#all(store);
            for (const s of setups) {
                const h = all.get(s.name);
                if (h && !stateOf(h).deleted && !asRevisions)
                    throw new GarageError(`A setup named "${s.name}" is already in the garage`, s.name);
            }
            for (const s of setups) {
                if (!all.has(s.name))
                    all.set(s.name, []);
                const h = all.get(s.name);
                const number = (h.length ? stateOf(h).lastNumber : 0) + 1;
                await this.#add(store, h, s, 'saved', number);
            }
            return setups.length;
        });
    }
}
