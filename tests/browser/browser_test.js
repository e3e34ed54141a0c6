// The web page in headless Chromium: its frames are the golden frames byte for byte, a key ends
// it with the exit screen in its colours, Shift, Ctrl and Alt alone do not, invalid values in the
// address are ignored with one message, the screen fills the window at 4:3, a tap is a key, and a
// failure report waits for a key on the page.
// The page as a guest on another site: an iframe takes the keyboard only when given it, browser
// keys and swipes are the browser's, a 240x180 iframe keeps every stroke; the exit screen is the
// text mode's pixels, also in a box smaller than them; the function keys and Tab are the
// browser's too; less motion (the still frame at once), the accessible tree (a main landmark, a
// heading), no request but the page, no WebAssembly, docs/WEB.md's Content-Security-Policy with a
// clean console, and the policies that block the script, under which the board's words show.
//   node browser_test.js PAGE.html GOLDEN_RGBA_DIR GOLDEN_TABLE FONT8X16.cpp
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { launch, pageUrl } = require("./browser.js");

const [pageFile, goldenDir, goldenTable, fontFile] = process.argv.slice(2);
const seed = 1234.5;  // the golden frames' clock reading
const width = 320, height = 200;

let passes = 0, failures = 0;
function check(name, ok, detail = "") {
  if (ok) { passes += 1; console.log("ok: " + name); }
  else { failures += 1; console.log("FAILED: " + name + (detail ? ": " + detail : "")); }
}

// The page's last graphics frame, as bytes.
async function lastFrame(page) {
  const base64 = await page.evaluate(() => {
    const frame = window.advert.lastFrame();
    if (!frame) return null;
    let text = "";
    for (let i = 0; i < frame.length; i += 0x8000) text += String.fromCharCode(...frame.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return base64 === null ? null : Buffer.from(base64, "base64");
}

function firstDifference(got, want) {
  if (!got) return "the page showed no frame";
  if (got.length !== want.length) return got.length + " bytes, golden " + want.length;
  for (let i = 0; i < want.length; ++i) {
    if (got[i] !== want[i]) {
      const pixel = i >> 2;
      return "first at pixel (" + (pixel % width) + ", " + Math.floor(pixel / width) + "), byte " + (i & 3) +
             ": " + got[i] + ", golden " + want[i];
    }
  }
  return null;
}

// The text screen as the page holds it: its rows and the cursor (advert.textScreen()).
function textScreen(page) {
  return page.evaluate(() => window.advert.textScreen());
}

// The canvas's pixels as the page drew them, with its size on the page.
function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("graphics"), r = canvas.getBoundingClientRect();
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, box: { left: r.left, top: r.top, width: r.width, height: r.height },
             data: Array.from(data) };
  });
}

async function goldenFrames(browser) {
  const frames = fs.readFileSync(goldenTable, "utf8").split("\n").filter((l) => /^\d/.test(l)).map((l) => Number(l.split(" ")[0]));
  check("the golden table lists frames", frames.length > 0);
  const page = await browser.newPage();
  for (const frame of frames) {
    // Unpaced, a key after the frame: the page ends on it and keeps it as its last frame.
    await page.goto(pageUrl(pageFile, { seed, frames: frame, fps: 0 }));
    await page.waitForFunction(() => window.advert.ended, null, { timeout: 60000 });
    const want = fs.readFileSync(path.join(goldenDir, "frame-" + String(frame).padStart(4, "0") + ".rgba"));
    const difference = firstDifference(await lastFrame(page), want);
    check("frame " + frame + " is the golden frame byte for byte", difference === null, difference);
    check("frame " + frame + " was the last of " + frame + " frames shown",
          (await page.evaluate(() => window.advert.framesShown)) === frame);
  }
  // A name given twice: the last value counts, as the command line's last option does.
  await page.goto(pageUrl(pageFile) + "?seed=7&seed=" + seed + "&frames=1&fps=0");
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 60000 });
  const first = fs.readFileSync(path.join(goldenDir, "frame-0001.rgba"));
  const repeated = firstDifference(await lastFrame(page), first);
  check("of a name given twice the last value counts", repeated === null, repeated);
  await page.close();
}

// The VGA text mode's 8x16 font from its table's string art, 16 rows of 8 bits a glyph.
function readFont() {
  const rows = [...fs.readFileSync(fontFile, "utf8").matchAll(/"([ X]{8})"/g)].map((m) => parseInt(m[1].replace(/ /g, "0").replace(/X/g, "1"), 2));
  check("the 8x16 font has 256 glyphs", rows.length === 256 * 16, String(rows.length));
  return rows;
}

// The exit screen, pixel for pixel: 720x400, its first two rows the name and number in cyan
// (0, 170, 170) in the font's glyphs with a blank ninth column, black elsewhere but for the
// cursor, scan lines 13 and 14 of row 5 column 1 in that cell's grey, which blinks.
async function textModePixels(page) {
  const font = readFont();
  const cyan = [0, 170, 170];
  const lines = ["THE STARLIT COVE BBS", "   (723) 555-0117"];
  const want = (x, y) => {
    const row = Math.floor(y / 16), column = Math.floor(x / 9), line = y % 16, bit = x % 9;
    const ch = row < 2 ? (lines[row][column] || " ").charCodeAt(0) : 32;
    return bit < 8 && (font[ch * 16 + line] >> (7 - bit)) & 1;
  };
  const isCursor = (x, y) => y >= 4 * 16 + 13 && y <= 4 * 16 + 14 && x < 9;
  let seenOn = false, seenOff = false, difference = null, size = null;
  for (let tries = 0; tries < 40 && !(seenOn && seenOff) && !difference; ++tries) {
    const shot = await canvasPixels(page);
    size = shot;
    if (shot.width !== 720 || shot.height !== 400) break;
    let cursorLit = 0;
    for (let y = 0; y < 400 && !difference; ++y) {
      for (let x = 0; x < 720; ++x) {
        const i = (y * 720 + x) * 4, got = shot.data.slice(i, i + 3);
        const lit = got[0] === 0 && got[1] === 170 && got[2] === 170;
        const black = got[0] === 0 && got[1] === 0 && got[2] === 0;
        if (isCursor(x, y)) {
          const grey = got[0] === 170 && got[1] === 170 && got[2] === 170;
          cursorLit += grey;
          if (!grey && !black) difference = "cursor pixel (" + x + ", " + y + ") is " + got;
          continue;
        }
        if (want(x, y) ? !lit : !black) { difference = "pixel (" + x + ", " + y + ") is " + got + ", want " + (want(x, y) ? cyan : "black"); break; }
      }
    }
    if (cursorLit === 18) seenOn = true;
    else if (cursorLit === 0) seenOff = true;
    else difference = difference || "the cursor half drawn: " + cursorLit + " pixels";
    await page.waitForTimeout(40);
  }
  check("the exit screen is the text mode's 720x400 pixels", size && size.width === 720 && size.height === 400,
        size && size.width + "x" + size.height);
  check("its pixels are the 8x16 font's glyphs in cyan on black, a blank ninth column", difference === null, difference);
  check("the cursor blinks under row 5, column 1", seenOn && seenOff, "on " + seenOn + ", off " + seenOff);
  const box = size && size.box;
  check("in the picture's 4:3 box", box && box.width === 960 && box.height === 720 && box.left === 160 && box.top === 0,
        JSON.stringify(box));
}

async function keysAndExitScreen(browser) {
  const page = await browser.newPage();
  const messages = [];
  page.on("console", (m) => messages.push(m.text()));
  await page.goto(pageUrl(pageFile, { seed, fps: "abc", frames: "-1" }));
  await page.waitForFunction(() => window.advert.framesShown >= 10, null, { timeout: 10000 });
  const ignored = messages.filter((m) => m.includes("ignored"));
  check("invalid values in the address give one console message", ignored.length === 1, JSON.stringify(messages));
  check("the message names them", ignored.length === 1 && ignored[0].includes("fps=abc") && ignored[0].includes("frames=-1"));

  for (const modifier of ["Shift", "Control", "Alt"]) {
    await page.keyboard.press(modifier);
    const before = await page.evaluate(() => window.advert.framesShown);
    await page.waitForFunction((n) => window.advert.framesShown >= n + 5, before, { timeout: 10000 });
    check(modifier + " alone does not end the advert", !(await page.evaluate(() => window.advert.ended)));
  }
  const running = await textScreen(page);
  check("the graphics screen shows while the advert runs", !running.shown);

  await page.keyboard.press("KeyX");
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
  const screen = await textScreen(page);
  check("the exit screen shows in place of the graphics", screen.shown);
  check("its rows are the board's name and number", screen.rows.length === 25 &&
        screen.rows[0].trimEnd() === "THE STARLIT COVE BBS" && screen.rows[1].trimEnd() === "   (723) 555-0117" &&
        screen.rows.slice(2).every((r) => r.trim() === ""), JSON.stringify(screen.rows.slice(0, 5)));
  check("the rows are 80 columns", screen.rows.every((r) => r.length === 80));
  check("the cursor is at row 5, column 1", screen.cursor && screen.cursor.row === 5 && screen.cursor.column === 1,
        JSON.stringify(screen.cursor));
  await textModePixels(page);
  check("the last graphics frame is still there to read", (await lastFrame(page)) !== null);
  const shown = await page.evaluate(() => window.advert.framesShown);
  await page.waitForTimeout(100);
  check("no frame follows the exit screen", (await page.evaluate(() => window.advert.framesShown)) === shown);
  await page.screenshot({ path: path.join(path.dirname(goldenDir), "exit-screen.png") });
  await page.close();
}

// The screen's place in the window: the largest 4:3 area that fits, in the middle, crisp pixels,
// black around; the keyboard's focus from the start and after a click; a tap is a key.
// A character the PC's code page 437 lacks is a key all the same, as in the window and the
// terminal: code 0 and scan code 0, and the advert ends on it.
async function charactersOutsideCodePage437(browser) {
  const page = await browser.newPage();
  await page.goto(pageUrl(pageFile, { seed }));
  await page.waitForFunction(() => window.advert.framesShown >= 10, null, { timeout: 10000 });
  // Typed as a keyboard layout with € types it (the test's own keyboard knows no such key).
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: "€", text: "€", unmodifiedText: "€" });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "€" });
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
  check("a character outside code page 437 (€) ends the advert", true);
  await page.close();
}

// Keys the browser gives a meaning whoever has the keyboard (the function keys: help, find,
// reload, full screen, the developer tools; Tab to the next field; the menu key) are keys for the
// advert, which they end, and the browser's too: the page does not keep them from it. The others
// are the advert's alone.
async function sharedKeys(browser) {
  const cases = [
    ...Array.from({ length: 12 }, (_, i) => ({ key: "F" + (i + 1), shared: true })),
    { key: "Tab", shared: true }, { key: "Shift+Tab", shared: true },
    // The BIOS knew no menu key: it is taken with no text, as an unknown key, and does not end the advert.
    { key: "ContextMenu", shared: true, ends: false },
    { key: "x", shared: false }, { key: "Space", shared: false }, { key: "Enter", shared: false },
    { key: "Escape", shared: false }, { key: "Backspace", shared: false }, { key: "ArrowDown", shared: false },
    { key: "PageDown", shared: false }, { key: "End", shared: false },
  ];
  const page = await browser.newPage();
  for (const c of cases) {
    await page.goto(pageUrl(pageFile, { seed }));
    await page.waitForFunction(() => window.advert.framesShown >= 2, null, { timeout: 10000 });
    await watchKeys(page);
    const ends = c.ends !== false;
    await page.keyboard.press(c.key);
    await page.waitForFunction(() => window.advert.ended, null, { timeout: ends ? 5000 : 500 }).catch(() => {});
    const seen = await page.evaluate(() => window.keysSeen.filter((k) => k.key !== "Shift"));
    const ended = await page.evaluate(() => window.advert.ended);
    const name = c.key.replace("Space", " ").replace(/^.*\+/, "");
    check(c.key + (ends ? " ends the advert" : " does not end the advert") + (c.shared ? " and is the browser's too" : " and is its alone"),
          ended === ends && seen.length === 1 && seen[0].key === name && seen[0].taken === !c.shared, JSON.stringify({ ended, seen }));
  }
  await page.close();
}

async function layoutFocusAndTouch(browser) {
  const context = await browser.newContext({ hasTouch: true, viewport: { width: 1000, height: 600 } });
  const page = await context.newPage();
  await page.goto(pageUrl(pageFile, { seed }));
  await page.waitForFunction(() => window.advert.framesShown >= 1, null, { timeout: 10000 });
  const layout = () => page.evaluate(() => {
    const canvas = document.getElementById("graphics"), r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, rendering: getComputedStyle(canvas).imageRendering,
             around: getComputedStyle(document.body).backgroundColor, focused: document.activeElement.id,
             ring: document.activeElement.matches(":focus-visible") };
  });
  const wide = await layout();
  check("in a wide window the screen is 4:3 at the window's height, in the middle",
        wide.width === 800 && wide.height === 600 && wide.left === 100 && wide.top === 0, JSON.stringify(wide));
  check("its pixels are crisp, black around it", wide.rendering === "pixelated" && wide.around === "rgb(0, 0, 0)",
        JSON.stringify(wide));
  check("the page has the keyboard from the start", wide.focused === "screen", wide.focused);
  check("with no focus ring, not having been reached by Tab", !wide.ring);
  await page.setViewportSize({ width: 600, height: 1000 });
  const tall = await layout();
  check("in a tall window it is 4:3 at the window's width, in the middle",
        tall.width === 600 && tall.height === 450 && tall.left === 0 && tall.top === 275, JSON.stringify(tall));

  await page.evaluate(() => document.activeElement.blur());
  await page.mouse.click(300, 500);
  check("a click gives the page the keyboard back", (await layout()).focused === "screen");
  await page.waitForTimeout(100);
  check("a click is no key", !(await page.evaluate(() => window.advert.ended)));
  await page.touchscreen.tap(300, 500);
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 }).catch(() => {});
  check("a tap is a key: the advert ends", await page.evaluate(() => window.advert.ended));
  await context.close();
}

async function failureReport(browser) {
  const page = await browser.newPage();
  // A browser that gives the canvas no 2D context: the graphics mode cannot be shown.
  await page.addInitScript(() => { HTMLCanvasElement.prototype.getContext = () => null; });
  await page.goto(pageUrl(pageFile));
  await page.waitForFunction(() => document.getElementById("text").textContent.includes("Hit any key"), null,
                             { timeout: 10000 });
  const screen = await textScreen(page);
  const rows = screen.rows.map((r) => r.trimEnd());
  check("the failure report shows on the page's text screen", screen.shown &&
        rows[0] === "starlit-advert: the browser cannot draw on the page's canvas" && rows[1] === "" &&
        rows[2] === "Illegal function call in module STARLITE at address 0002:0002" && rows[3] === "" &&
        rows[4] === "Hit any key to return to system", JSON.stringify(rows.slice(0, 6)));
  check("the cursor waits after it", screen.cursor && screen.cursor.row === 5 && screen.cursor.column === 32,
        JSON.stringify(screen.cursor));
  await page.waitForTimeout(500);
  check("it waits for a key", !(await page.evaluate(() => window.advert.ended)));
  await page.keyboard.press("Shift");
  await page.waitForTimeout(200);
  check("Shift alone is no key for it", !(await page.evaluate(() => window.advert.ended)));
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
  check("a key ends the program", true);
  await page.close();
}

// ---- The page on someone else's site ----
// A site of our own over HTTP (playwright's routing, no server): the page, a host page that
// embeds it, and each request seen. `policy` is a Content-Security-Policy header for the page.
const site = "http://starlit.test/";
async function hostSite(context, { policy = null, iframe = 'width="640" height="480"', query = "seed=1234.5" } = {}) {
  const requests = [];
  const pageHtml = fs.readFileSync(pageFile);
  const host = '<!doctype html><html><head><meta charset="utf-8"><title>A board list</title></head>' +
               '<body style="margin: 0"><p><input id="search" autofocus aria-label="search"></p>' +
               '<iframe id="advert" src="starlit-advert.html?' + query + '" ' + iframe +
               ' style="border: 0; display: block" title="The Starlit Cove BBS"></iframe>' +
               '<div style="height: 3000px"></div></body></html>';
  await context.route(site + "**", (route) => {
    const url = new URL(route.request().url());
    requests.push(url.pathname);
    if (url.pathname === "/starlit-advert.html") {
      return route.fulfill({ contentType: "text/html", body: pageHtml, headers: policy ? { "Content-Security-Policy": policy } : {} });
    }
    if (url.pathname === "/host.html") return route.fulfill({ contentType: "text/html", body: host });
    return route.fulfill({ status: 404, body: "" });
  });
  return requests;
}

// The advert's frame in the host page, once it runs.
async function advertFrame(page, frames = 10) {
  const frame = page.frame({ url: /starlit-advert\.html/ });
  await frame.waitForFunction((n) => window.advert && window.advert.framesShown >= n, frames, { timeout: 10000 });
  return frame;
}

// Records in the advert's frame, after the page's own listener, whether each keydown was taken.
function watchKeys(frame) {
  return frame.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener("keydown", (e) => window.keysSeen.push({ key: e.key, taken: e.defaultPrevented }));
  });
}

async function embeddedKeyboard(browser) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await hostSite(context);
  await page.goto(site + "host.html");
  const frame = await advertFrame(page);
  await watchKeys(frame);
  check("embedded, the host's autofocused input keeps the keyboard",
        await page.evaluate(() => document.activeElement.id) === "search");
  const hint = await frame.evaluate(() => { const h = document.getElementById("hint"); return h.hidden ? null : h.textContent; });
  check("the picture says to click for the keyboard", hint && /click/i.test(hint), String(hint));
  await page.keyboard.type("files");
  check("typing goes into the host's input", await page.evaluate(() => document.getElementById("search").value) === "files");
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press("PageDown");
  await page.waitForFunction(() => window.scrollY > 0, null, { timeout: 5000 }).catch(() => {});
  check("PageDown scrolls the host page", await page.evaluate(() => window.scrollY) > 0);
  check("and the advert runs on", !(await frame.evaluate(() => window.advert.ended)));
  await page.evaluate(() => window.scrollTo(0, 0));

  // Tab from the input reaches the advert, which shows that it has the keyboard.
  await page.focus("#search");
  await page.keyboard.press("Tab");
  const focus = await frame.evaluate(() => {
    const s = document.getElementById("screen"), style = getComputedStyle(s);
    return { id: document.activeElement.id, visible: s.matches(":focus-visible"), outline: style.outlineStyle + " " + style.outlineWidth,
             hint: document.getElementById("hint").hidden };
  });
  check("Tab reaches the advert", focus.id === "screen", JSON.stringify(focus));
  check("with a visible focus ring", focus.visible && !focus.outline.startsWith("none") && focus.outline !== "solid 0px",
        JSON.stringify(focus));
  check("the note goes once it has the keyboard", focus.hint, JSON.stringify(focus));
  check("Tab was not a key for the advert yet", !(await frame.evaluate(() => window.advert.ended)));

  // A click gives it the keyboard too; the browser's keys still pass.
  await page.focus("#search");
  await page.click("#advert", { position: { x: 320, y: 240 } });
  check("a click gives the advert the keyboard", await frame.evaluate(() => document.activeElement.id) === "screen");
  check("a click is no key", !(await frame.evaluate(() => window.advert.ended)));
  const browserKeys = ["Control+Equal", "Control+Minus", "Control+0", "Control+1", "Control+9", "Control+Tab",
                       "Control+PageDown", "Alt+ArrowLeft", "Meta+r", "AudioVolumeUp", "MediaPlayPause"];
  for (const key of browserKeys) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  const passed = await frame.evaluate(() => window.keysSeen.filter((k) => !["Control", "Alt", "Meta"].includes(k.key)));
  check("keys with Ctrl, Alt or Meta and media keys pass to the browser",
        passed.length === browserKeys.length && passed.every((k) => !k.taken), JSON.stringify(passed));
  check("and do not end the advert", !(await frame.evaluate(() => window.advert.ended)));
  await page.keyboard.press("f");
  await frame.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
  const f = await frame.evaluate(() => window.keysSeen[window.keysSeen.length - 1]);
  check("a key it needs is its own and ends it", f.key === "f" && f.taken, JSON.stringify(f));
  await frame.evaluate(() => { window.keysSeen = []; });
  for (const key of ["PageDown", "Space", "x", "Enter"]) await page.keyboard.press(key);
  const after = await frame.evaluate(() => window.keysSeen);
  check("after the end every key is the browser's", after.length === 4 && after.every((k) => !k.taken), JSON.stringify(after));
  await context.close();
}

async function touch(browser) {
  const context = await browser.newContext({ viewport: { width: 400, height: 700 }, hasTouch: true });
  const page = await context.newPage();
  await hostSite(context, { iframe: 'width="320" height="240"' });
  await page.goto(site + "host.html");
  const frame = await advertFrame(page);
  const cdp = await context.newCDPSession(page);
  const box = await page.locator("#advert").boundingBox();
  // A finger moving up 150 pixels over the advert, as the touch screen reports it.
  const swipe = async () => {
    const x = Math.round(box.x + 160), y = Math.round(box.y + 200);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    for (let i = 1; i <= 10; ++i) {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y: y - i * 15 }] });
      await page.waitForTimeout(16);
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitForFunction(() => window.scrollY > 50, null, { timeout: 2000 }).catch(() => {});
  };
  const hint = await frame.evaluate(() => { const h = document.getElementById("hint"); return h.hidden ? null : h.textContent; });
  check("on a touch screen the picture says what a tap does", hint && /^Tap/.test(hint) && !/click|keyboard/i.test(hint), String(hint));
  check("the advert lets the browser pan and zoom",
        (await frame.evaluate(() => getComputedStyle(document.getElementById("screen")).touchAction)) !== "none");
  await swipe();
  const scrolled = await page.evaluate(() => window.scrollY);
  check("a swipe on the advert scrolls the host page", scrolled > 50, String(scrolled));
  check("and does not end it", !(await frame.evaluate(() => window.advert.ended)));
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.touchscreen.tap(box.x + 160, box.y + 120);
  await frame.waitForFunction(() => window.advert.ended, null, { timeout: 10000 }).catch(() => {});
  check("a tap ends it", await frame.evaluate(() => window.advert.ended));
  await swipe();
  check("after the end a swipe still scrolls the host page", await page.evaluate(() => window.scrollY) > 50);
  await context.close();
}

// In a 240x180 iframe (below one device pixel a pixel) every lit pixel of the picture shows
// lit: the canvas has the iframe's 240x180 device pixels, and the number's strokes, one pixel
// wide, are all there. Nearest neighbour at that size would lose some: the test knows which.
async function smallSize(browser) {
  const context = await browser.newContext({ viewport: { width: 400, height: 300 } });
  const page = await context.newPage();
  await hostSite(context, { iframe: 'width="240" height="180"' });
  await page.goto(site + "host.html");
  const frame = await advertFrame(page, 20);
  const shot = await frame.evaluate(() => {
    const canvas = document.getElementById("graphics"), r = canvas.getBoundingClientRect();
    const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, cssWidth: r.width, cssHeight: r.height,
             shown: Array.from(shown), frame: Array.from(window.advert.lastFrame()) };
  });
  check("the canvas has the iframe's 240x180 device pixels", shot.width === 240 && shot.height === 180 &&
        shot.cssWidth === 240 && shot.cssHeight === 180, JSON.stringify([shot.width, shot.height, shot.cssWidth, shot.cssHeight]));
  // The device pixel that covers source pixel s of `source` at `size`.
  const cover = (s, size, source) => { let i = Math.floor(s * size / source); while (Math.floor((i + 1) * source / size) <= s) ++i; return i; };
  const litAt = (data, width, x, y) => { const i = (y * width + x) * 4; return data[i] + data[i + 1] + data[i + 2] > 0; };
  let strokes = 0, lost = [], nearestLost = 0;
  // The word mark: the name's band and the number's, where every stroke is one pixel wide.
  for (let y = 4; y < 60; ++y) {
    for (let x = 30; x < 275; ++x) {
      if (!litAt(shot.frame, 320, x, y)) continue;
      ++strokes;
      if (!litAt(shot.shown, 240, cover(x, 240, 320), cover(y, 180, 200))) lost.push([x, y]);
    }
  }
  for (let y = 4; y < 60; ++y) for (let x = 30; x < 275; ++x) {
    if (!litAt(shot.frame, 320, x, y)) continue;
    const dx = cover(x, 240, 320), dy = cover(y, 180, 200);
    const nx = Math.floor(dx * 320 / 240), ny = Math.floor(dy * 200 / 180);
    if (!litAt(shot.frame, 320, nx, ny)) ++nearestLost;
  }
  check("the word mark has strokes to keep", strokes > 300, String(strokes));
  check("every lit pixel of the name and number shows lit at 240x180", lost.length === 0, JSON.stringify(lost.slice(0, 10)));
  check("(where nearest neighbour would lose some)", nearestLost > 0, String(nearestLost));
  // At one device pixel or more a pixel: the picture itself, enlarged crisply by the browser.
  await page.setViewportSize({ width: 800, height: 600 });
  await page.evaluate(() => { const f = document.getElementById("advert"); f.width = 640; f.height = 480; });
  await frame.waitForFunction(() => document.getElementById("graphics").width === 320, null, { timeout: 5000 }).catch(() => {});
  const big = await frame.evaluate(() => { const c = document.getElementById("graphics"); return [c.width, c.height, getComputedStyle(c).imageRendering]; });
  check("at 640x480 the canvas is the 320x200 picture, crisp", big[0] === 320 && big[1] === 200 && big[2] === "pixelated", JSON.stringify(big));
  await page.screenshot({ path: path.join(path.dirname(goldenDir), "small-iframe.png"), clip: { x: 0, y: 0, width: 400, height: 300 } });
  await context.close();

  // The device's pixels count, not the page's: 200x150 at 1.5 device pixels a pixel is 300x225.
  const dense = await browser.newContext({ viewport: { width: 200, height: 150 }, deviceScaleFactor: 1.5 });
  const phone = await dense.newPage();
  await phone.goto(pageUrl(pageFile, { seed }));
  await phone.waitForFunction(() => window.advert.framesShown >= 2, null, { timeout: 10000 });
  await phone.waitForFunction(() => document.getElementById("graphics").width === 300, null, { timeout: 2000 }).catch(() => {});
  const size = await phone.evaluate(() => [document.getElementById("graphics").width, document.getElementById("graphics").height]);
  check("at 1.5 device pixels a pixel the canvas has the device's 300x225", size[0] === 300 && size[1] === 225, JSON.stringify(size));
  await dense.close();
}

// In a box of fewer device pixels than the text mode's 720x400 the exit screen is the text at
// one device pixel a pixel: the name's and number's rows are the 8x16 font's glyphs themselves,
// from the box's top left (made smaller, the glyphs would run together). Also once the box has
// changed its size.
async function smallExitScreen(browser) {
  const font = readFont();
  const lines = ["THE STARLIT COVE BBS", "   (723) 555-0117"];
  // The rows of the two lines as the box shows them, against the font: the first difference.
  const glyphRows = async (page, deviceWidth) => {
    const shot = await canvasPixels(page), scale = deviceWidth / shot.box.width;
    if (shot.width !== deviceWidth) return { size: shot.width + "x" + shot.height, difference: "the canvas is not the box's device pixels across" };
    // Enlarged to the box's height (nearest neighbour), never made smaller.
    if (shot.box.height * scale < shot.height) return { size: shot.width + "x" + shot.height, box: shot.box, difference: "made smaller" };
    const columns = Math.floor(deviceWidth / 9);
    let lit = 0;
    for (let y = 0; y < 32; ++y) {
      for (let x = 0; x < columns * 9; ++x) {
        const ch = (lines[y >> 4][Math.floor(x / 9)] || " ").charCodeAt(0), bit = x % 9;
        const want = bit < 8 && (font[ch * 16 + (y & 15)] >> (7 - bit)) & 1;
        const i = (y * shot.width + x) * 4, got = shot.data.slice(i, i + 3);
        const isLit = got[0] === 0 && got[1] === 170 && got[2] === 170, black = got[0] + got[1] + got[2] === 0;
        lit += isLit;
        if (want ? !isLit : !black) return { difference: "pixel (" + x + ", " + y + ") is " + got + ", want " + (want ? "cyan" : "black") };
      }
    }
    return { difference: lit > 300 ? null : "only " + lit + " lit pixels" };
  };
  const sizes = [
    { width: 240, height: 180, scale: 1 }, { width: 480, height: 360, scale: 1 }, { width: 320, height: 240, scale: 2 },
  ];
  for (const size of sizes) {
    const context = await browser.newContext({ viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.scale });
    const page = await context.newPage();
    await page.goto(pageUrl(pageFile, { seed }));
    await page.waitForFunction(() => window.advert.framesShown >= 2, null, { timeout: 10000 });
    await page.keyboard.press("x");
    await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
    const name = size.width + "x" + size.height + " at " + size.scale + " device pixel" + (size.scale > 1 ? "s" : "");
    const rows = await glyphRows(page, size.width * size.scale);
    check("at " + name + " the exit screen's name and number are the font's glyphs, one device pixel a pixel",
          rows.difference === null, JSON.stringify(rows));
    if (size.width === 240) {
      await page.screenshot({ path: path.join(path.dirname(goldenDir), "small-exit-screen.png") });
      const text = await page.evaluate(() => document.getElementById("text").textContent);
      check("and its text is there for screen readers", text.includes("THE STARLIT COVE BBS") && text.includes("(723) 555-0117"), text);
      await page.setViewportSize({ width: 400, height: 300 });
      await page.waitForFunction(() => document.getElementById("graphics").width === 400, null, { timeout: 5000 }).catch(() => {});
      const resized = await glyphRows(page, 400);
      check("and so they are once the box has grown to 400x300", resized.difference === null, JSON.stringify(resized));
    }
    await context.close();
  }
}

async function lessMotion(browser) {
  const context = await browser.newContext({ reducedMotion: "reduce" });
  const page = await context.newPage();
  await page.goto(pageUrl(pageFile, { seed }));
  const panel = await page.evaluate(() => {
    const still = document.getElementById("still");
    return { shown: !still.hidden && still.offsetHeight > 0, text: still.textContent, items: still.querySelectorAll("li").length };
  });
  check("with less motion the page shows the messages as text", panel.shown && panel.items === 17 &&
        panel.text.includes("Lots of Online Games!") && panel.text.includes("CALL NOW!!!!!!!!!"), JSON.stringify(panel));
  // The still frame is there at once: on the canvas within half a second of the page's start.
  await page.waitForFunction(() => window.advert.framesShown >= 240 &&
                                    document.getElementById("graphics").getContext("2d").getImageData(0, 0, 320, 200).data.some((v, i) => i % 4 !== 3 && v > 0),
                             null, { timeout: 15000, polling: 10 });
  const at = await page.evaluate(() => performance.now());
  check("the still frame shows at once", at < 500, Math.round(at) + " ms after the page's start");
  const still = async () => page.evaluate(() => Array.from(document.getElementById("graphics").getContext("2d").getImageData(0, 0, 320, 200).data).join());
  const first = await still();
  await page.waitForTimeout(400);
  check("and one still frame, the 240th, held", (await page.evaluate(() => window.advert.framesShown)) === 240 && (await still()) === first);
  const frame = await lastFrame(page);
  let logo = 0;
  for (let y = 8; y < 58; ++y) for (let x = 64; x < 272; ++x) { const i = (y * 320 + x) * 4; if (frame[i + 2] < 100 && frame[i + 1] > 150) ++logo; }
  check("with the logo in its bright colours", logo > 300, String(logo));
  const play = page.getByRole("button", { name: "Play the advert" });
  check("a button plays it", await play.isVisible());
  check("the page has the keyboard", await page.evaluate(() => document.activeElement.id) === "screen");
  await page.keyboard.press("Tab");
  check("Tab reaches the button and is no key", await page.evaluate(() => document.activeElement.id) === "play" &&
        !(await page.evaluate(() => window.advert.ended)));
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.advert.framesShown > 250, null, { timeout: 5000 }).catch(() => {});
  check("the button plays it", (await page.evaluate(() => window.advert.framesShown)) > 250 &&
        !(await page.evaluate(() => window.advert.ended)));
  const playedFrom = await page.evaluate(() => window.advert.framesShown);
  await page.waitForTimeout(1000);
  const inASecond = (await page.evaluate(() => window.advert.framesShown)) - playedFrom;
  check("at 70 frames a second from there", inASecond >= 50 && inASecond <= 80, inASecond + " frames in a second");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
  check("a key ends it then", true);
  await context.close();
}

async function accessibleTree(browser) {
  const page = await browser.newPage();
  await page.goto(pageUrl(pageFile, { seed }));
  await page.waitForFunction(() => window.advert.framesShown >= 5, null, { timeout: 10000 });
  const running = await page.locator("body").ariaSnapshot();
  check("the running picture is an image named with the board's name and number",
        /img "The Starlit Cove BBS, \(723\) 555-0117/.test(running), running);
  check("the page has a main landmark and a heading, the board's name", /- main/.test(running) &&
        /heading "The Starlit Cove BBS" \[level=1\]/.test(running), running);
  // Inside a box of one pixel that shows nothing of what it holds.
  const heading = await page.evaluate(() => {
    const title = document.getElementById("title");
    if (!title) return null;
    const box = title.parentElement, r = box.getBoundingClientRect(), style = getComputedStyle(box);
    return { width: r.width, height: r.height, overflow: style.overflow, clip: style.clipPath };
  });
  check("the heading is for screen readers only while the advert runs", heading && heading.width <= 1 && heading.height <= 1 &&
        heading.overflow === "hidden" && heading.clip === "inset(50%)", JSON.stringify(heading));
  const live = await page.evaluate(() => document.getElementById("text").getAttribute("aria-live"));
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 });
  const ended = await page.locator("body").ariaSnapshot();
  check("after the end the tree has the exit screen's text", ended.includes("THE STARLIT COVE BBS") &&
        ended.includes("(723) 555-0117") && ended.includes("ended"), ended);
  check("and no picture asking for a key", !/- img/.test(ended) && !/any key/i.test(ended), ended);
  check("announced as it changes", live === "polite", String(live));
  await page.close();

  const noScript = await browser.newContext({ javaScriptEnabled: false });
  const still = await noScript.newPage();
  await still.goto(pageUrl(pageFile));
  const text = await still.evaluate(() => document.body.innerText);
  check("without JavaScript the page gives the name, number and messages", text.includes("The Starlit Cove BBS") &&
        text.includes("(723) 555-0117") && text.includes("Lots of Online Games!") && text.includes("CALL NOW!!!!!!!!!") &&
        !text.includes("Content-Security-Policy"), text);
  await noScript.close();
}

// Over HTTP, the page asks for nothing but itself; its icon is a data: URL drawn from its frame.
// The strictest policy it runs under is the one docs/WEB.md gives a site.
async function networkAndPolicy(browser) {
  const usage = fs.readFileSync(path.join(__dirname, "..", "..", "docs", "WEB.md"), "utf8");
  const givenLine = usage.match(/^ {4}Content-Security-Policy: (.+)$/m);
  check("docs/WEB.md gives the strictest policy", givenLine !== null);
  const given = givenLine ? givenLine[1] :
    "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src data:";
  const cases = [
    { name: "with no policy", policy: null, runs: true },
    { name: "under the policy docs/WEB.md gives", policy: given, runs: true },
    { name: "under a policy without 'wasm-unsafe-eval'", policy: "script-src 'unsafe-inline'", runs: false, says: /Content-Security-Policy/ },
    { name: "under a policy without inline scripts", policy: "script-src 'none'", runs: false, says: /Content-Security-Policy/ },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const errors = [], consoleErrors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") consoleErrors.push(m.text().slice(0, 160)); });
    await page.addInitScript(() => document.addEventListener("securitypolicyviolation", (e) => console.error("violation: " + e.effectiveDirective)));
    const requests = await hostSite(context, { policy: c.policy });
    await page.goto(site + "starlit-advert.html?seed=1234.5");
    if (c.runs) {
      await page.waitForFunction(() => window.advert.framesShown >= 5, null, { timeout: 10000 }).catch(() => {});
      check(c.name + " the advert runs", await page.evaluate(() => window.advert && window.advert.framesShown >= 5));
      await page.keyboard.press("x");
      await page.waitForFunction(() => window.advert.ended, null, { timeout: 10000 }).catch(() => {});
      await page.waitForTimeout(200);
      check(c.name + " it asks for nothing but the page", requests.length === 1 && requests[0] === "/starlit-advert.html",
            JSON.stringify(requests));
      const icon = await page.evaluate(() => document.querySelector("link[rel=icon]").href);
      check(c.name + " its icon is drawn inside it", icon.startsWith("data:image/png;base64,"), icon.slice(0, 40));
      check(c.name + " no error", errors.length === 0, JSON.stringify(errors));
      check(c.name + " nothing in the console's errors and warnings, no policy violation", consoleErrors.length === 0,
            JSON.stringify(consoleErrors));
    } else {
      await page.waitForFunction(() => { const s = document.getElementById("stopped"); return s && s.offsetHeight > 0; }, null,
                                 { timeout: 10000 }).catch(() => {});
      const said = await page.evaluate(() => { const s = document.getElementById("stopped"); return s.offsetHeight > 0 ? s.textContent : null; });
      check(c.name + " the page says so on its screen", said && c.says.test(said) && said.includes("wasm-unsafe-eval"), String(said));
      check(c.name + " with no uncaught error", errors.length === 0, JSON.stringify(errors));
      // The board's words are on the page itself, seen (innerText has only what is rendered).
      const text = await page.evaluate(() => document.body.innerText);
      check(c.name + " the page shows the board's name, number and messages", text.includes("The Starlit Cove BBS") &&
            text.includes("(723) 555-0117") && text.includes("Lots of Online Games!") && text.includes("CALL NOW!!!!!!!!!"), text);
      const tree = await page.locator("body").ariaSnapshot();
      check(c.name + " under a main landmark and a heading", /- main/.test(tree) && /heading "The Starlit Cove BBS" \[level=1\]/.test(tree), tree);
    }
    await context.close();
  }

  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(() => { delete window.WebAssembly; });
  await page.goto(pageUrl(pageFile));
  await page.waitForTimeout(300);
  const said = await page.evaluate(() => { const s = document.getElementById("stopped"); return s.offsetHeight > 0 ? s.textContent : null; });
  check("without WebAssembly one clear message", said && /WebAssembly/.test(said), String(said));
  check("with the board's name and number", (await page.evaluate(() => document.body.innerText)).includes("(723) 555-0117"));
  check("and no uncaught error", errors.length === 0, JSON.stringify(errors));
  await context.close();
}

(async () => {
  const browser = await launch();
  try {
    await goldenFrames(browser);
    await keysAndExitScreen(browser);
    await charactersOutsideCodePage437(browser);
    await sharedKeys(browser);
    await layoutFocusAndTouch(browser);
    await failureReport(browser);
    await embeddedKeyboard(browser);
    await touch(browser);
    await smallSize(browser);
    await smallExitScreen(browser);
    await lessMotion(browser);
    await accessibleTree(browser);
    await networkAndPolicy(browser);
  } catch (error) {
    check("the page answered", false, error.message);
  } finally {
    await browser.close();
  }
  console.log(passes + " passed, " + failures + " failed");
  process.exit(failures === 0 ? 0 : 1);
})();
