// The web page in headless Chromium: its frames are the golden frames byte for byte, a key ends
// it with the exit screen in its colours, Shift, Ctrl and Alt alone do not, invalid values in the
// address are ignored with one message, the screen fills the window at 4:3, a tap is a key, and a
// failure report waits for a key on the page.
//   node browser_test.js PAGE.html GOLDEN_RGBA_DIR GOLDEN_TABLE
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { launch, pageUrl } = require("./browser.js");

const [pageFile, goldenDir, goldenTable] = process.argv.slice(2);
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

// The text screen as the page shows it: its rows, and the colours of the cells' runs.
function textScreen(page) {
  return page.evaluate(() => {
    const text = document.getElementById("text");
    const style = (e) => { const s = getComputedStyle(e); return { text: e.textContent, color: s.color, background: s.backgroundColor }; };
    const rows = text.textContent.split("\n");
    const cursor = text.querySelector(".cursor");
    let before = "";
    for (const node of text.childNodes) { if (node === cursor) break; before += node.textContent; }
    const lines = before.split("\n");
    return {
      shown: document.getElementById("screen").classList.contains("text") && text.offsetWidth > 0,
      rows,
      runs: Array.from(text.querySelectorAll("span")).filter((s) => s.textContent.trim()).map(style),
      cursor: cursor ? { row: lines.length, column: lines[lines.length - 1].length + 1 } : null,
    };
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
  await page.close();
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
  check("in cyan on black", screen.runs.length === 2 &&
        screen.runs.every((r) => r.color === "rgb(0, 170, 170)" && r.background === "rgb(0, 0, 0)"),
        JSON.stringify(screen.runs));
  check("the cursor is at row 5, column 1", screen.cursor && screen.cursor.row === 5 && screen.cursor.column === 1,
        JSON.stringify(screen.cursor));
  check("the last graphics frame is still there to read", (await lastFrame(page)) !== null);
  const shown = await page.evaluate(() => window.advert.framesShown);
  await page.waitForTimeout(100);
  check("no frame follows the exit screen", (await page.evaluate(() => window.advert.framesShown)) === shown);
  await page.screenshot({ path: path.join(path.dirname(goldenDir), "exit-screen.png") });
  await page.close();
}

// The screen's place in the window: the largest 4:3 area that fits, in the middle, crisp pixels,
// black around; the keyboard's focus from the start and after a click; a tap is a key.
async function layoutFocusAndTouch(browser) {
  const context = await browser.newContext({ hasTouch: true, viewport: { width: 1000, height: 600 } });
  const page = await context.newPage();
  await page.goto(pageUrl(pageFile, { seed }));
  await page.waitForFunction(() => window.advert.framesShown >= 1, null, { timeout: 10000 });
  const layout = () => page.evaluate(() => {
    const canvas = document.getElementById("graphics"), r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, rendering: getComputedStyle(canvas).imageRendering,
             around: getComputedStyle(document.body).backgroundColor, focused: document.activeElement.id };
  });
  const wide = await layout();
  check("in a wide window the screen is 4:3 at the window's height, in the middle",
        wide.width === 800 && wide.height === 600 && wide.left === 100 && wide.top === 0, JSON.stringify(wide));
  check("its pixels are crisp, black around it", wide.rendering === "pixelated" && wide.around === "rgb(0, 0, 0)",
        JSON.stringify(wide));
  check("the page has the keyboard from the start", wide.focused === "screen", wide.focused);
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

(async () => {
  const browser = await launch();
  try {
    await goldenFrames(browser);
    await keysAndExitScreen(browser);
    await layoutFocusAndTouch(browser);
    await failureReport(browser);
  } catch (error) {
    check("the page answered", false, error.message);
  } finally {
    await browser.close();
  }
  console.log(passes + " passed, " + failures + " failed");
  process.exit(failures === 0 ? 0 : 1);
})();
