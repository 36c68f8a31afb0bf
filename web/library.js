// What WebMain.cpp asks of the page. Presentation is the page's (web/shell.html sets the Module.onGame* hooks);
// keeping the save is done here.
mergeInto(LibraryManager.library, {
  // SDL's web audio calls these emscripten helpers, which only its own (downloaded) port would otherwise pull in.
  WebPage_Report__deps: ['$autoResumeAudioContext', '$dynCall'],
  WebPage_Report: function (key, value) {
    if (Module['onGameReport']) Module['onGameReport'](UTF8ToString(key), UTF8ToString(value));
  },
  WebPage_Fatal: function (message) {
    if (Module['onGameFatal']) Module['onGameFatal'](UTF8ToString(message));
  },
  WebPage_FirstFrame: function () {
    if (Module['onGameFirstFrame']) Module['onGameFirstFrame']();
  },
  // A whole replay file in the page's file system, offered for download (web/shell.html draws the link).
  WebPage_OfferReplay__deps: ['$FS'],
  WebPage_OfferReplay: function (path, seed) {
    var bytes;
    try {
      bytes = FS.readFile(UTF8ToString(path));
    } catch (error) {
      console.error('replay: ' + UTF8ToString(path) + ' cannot be read (' + error + ')');
      return;
    }
    if (Module['onGameReplay']) Module['onGameReplay'](bytes, UTF8ToString(seed));
  },
  // Copies /save to IndexedDB after a commit. A copy still running when the next commit comes makes one more copy
  // after it, so the last commit always reaches IndexedDB and copies never overlap.
  WebPage_SaveToBrowser: function () {
    var save = Module['gameSave'] || (Module['gameSave'] = { running: false, again: false, copies: 0 });
    if (save.running) {
      save.again = true;
      return;
    }
    save.running = true;
    var copy = function () {
      FS.syncfs(false, function (error) {
        if (error) {
          console.error('save: could not write to IndexedDB (' + error + ')');
        } else {
          save.copies++;
          if (Module['onGameReport']) Module['onGameReport']('savedToBrowser', String(save.copies));
        }
        if (save.again) {
          save.again = false;
          copy();
        } else {
          save.running = false;
        }
      });
    };
    copy();
  },
});
