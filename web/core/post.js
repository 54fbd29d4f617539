// The page's side of the core: each function takes a request object (its
// numbers written as texts) and gives the answer object. README.md lists them.
(function () {
  function withBytes(bytes, use) {
    const at = _malloc(bytes.length + 1);
    try {
      HEAPU8.set(bytes, at);
      HEAPU8[at + bytes.length] = 0;
      return use(at, bytes.length);
    } finally {
      _free(at);
    }
  }
  const utf8 = new TextEncoder();
  // The answer's JSON text to a request's.
  function callText(name, request) {
    return withBytes(utf8.encode(name), (fn) =>
      withBytes(utf8.encode(request), (at, size) => UTF8ToString(_veltrane_call(fn, at, size))));
  }
  function call(name, request) {
    const text = typeof request === 'string' ? request : JSON.stringify(request === undefined ? {} : request);
    return JSON.parse(callText(name, text));
  }
  for (const name of ['version', 'inputs', 'presets', 'units', 'step', 'recalculate', 'gearTable', 'shift',
                      'solveOptions', 'solve', 'writeShare']) {
    Module[name] = (request) => call(name, request);
  }
  // A file's bytes (Uint8Array or ArrayBuffer) are read as they are; a text
  // is read as its UTF-8.
  Module['readShare'] = function (file, nameForUnnamed) {
    const bytes = typeof file === 'string' ? utf8.encode(file) : new Uint8Array(file);
    return withBytes(utf8.encode(nameForUnnamed || ''), (name) =>
      withBytes(bytes, (at, size) => JSON.parse(UTF8ToString(_veltrane_read_share(at, size, name)))));
  };
  Module['call'] = call;
  Module['callText'] = callText;
})();
