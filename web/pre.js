// Runs inside the generated index.js, before main: the save folder /save lives in IndexedDB. Its saved copy is read
// in before main starts, so the store opens on what the last visit saved.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('save-from-browser');
  FS.syncfs(true, function (error) {
    if (error) {
      // Private browsing or a blocked IndexedDB: the game still runs, and this visit's progress is not kept.
      console.warn('save: IndexedDB could not be read (' + error + '); this visit starts from an empty save');
    }
    removeRunDependency('save-from-browser');
  });
});
