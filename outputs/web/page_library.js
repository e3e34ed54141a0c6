// The page's side of the web output's calls (web_output.cpp): thin, each hands over to the page's
// script (Module.page, in page.html).
mergeInto(LibraryManager.library, {
  starlit_page_open: function () {
    return Module.page.openGraphics() ? 1 : 0;
  },
  starlit_page_show_frame: function (rgba) {
    Module.page.showFrame(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
  },
  starlit_page_close_graphics: function () {
    Module.page.closeGraphics();
  },
  starlit_page_show_text: function (cells, columns, cursorRow, cursorColumn) {
    Module.page.showText(HEAP32.subarray(cells >> 2, (cells >> 2) + 80 * 25 * 4), columns, cursorRow, cursorColumn);
  },
  // The modifiers as bits (1 Shift, 2 Ctrl, 4 Alt, 8 Meta) and the key's name into `key`, or -1
  // when no key waits.
  starlit_page_take_key: function (key, size) {
    var k = Module.page.takeKey();
    if (!k) return -1;
    stringToUTF8(k.key, key, size);
    return (k.shift ? 1 : 0) | (k.ctrl ? 2 : 0) | (k.alt ? 4 : 0) | (k.meta ? 8 : 0);
  },
  starlit_page_clear_keys: function () {
    Module.page.clearKeys();
  },
  // The address's query as typed (ASCII: the browser keeps it percent-encoded), copied into
  // `query` when it fits; its length.
  starlit_page_query: function (query, size) {
    var q = location.search;
    if (size > 0) stringToUTF8(q, query, size);
    return lengthBytesUTF8(q);
  },
  // The text mode's font, 16 bytes a glyph, and the Unicode character of each code page 437 byte.
  starlit_page_text_font: function (glyphs, unicode) {
    Module.page.textFont(HEAPU8.slice(glyphs, glyphs + 256 * 16), HEAP32.slice(unicode >> 2, (unicode >> 2) + 256));
  },
  starlit_page_holds: function () {
    return Module.page.holds() ? 1 : 0;
  },
  starlit_page_shows_still_first: function () {
    return Module.page.showsStillFirst() ? 1 : 0;
  },
  starlit_page_plays: function () {
    return Module.page.plays() ? 1 : 0;
  },
  starlit_page_key_waiting: function () {
    return Module.page.keyWaiting() ? 1 : 0;
  },
  starlit_page_ended: function () {
    Module.page.ended();
  },
  // Standard output and error are the page's console: every byte goes to it at once, where the
  // runtime would hold a line back until it ends (the failure report waits for a key after
  // "Hit any key to return to system", with no line end).
  fd_write: function (fd, iov, iovcnt, pnum) {
    var written = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAP32[(iov + i * 8) >> 2], len = HEAP32[(iov + i * 8 + 4) >> 2];
      if (fd === 1 || fd === 2) Module.page.console(HEAPU8.slice(ptr, ptr + len));
      written += len;
    }
    HEAP32[pnum >> 2] = written;
    return 0;
  },
});
