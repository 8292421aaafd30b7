// The live panel in a real browser: Debian's headless Chromium, driven by playwright-core,
// against `vrix_host serve` with the J8 panel on the default facility.
//
//   VRIX_HOST       the vrix_host program (default: build/native/bin/vrix_host)
//   VRIX_CHROMIUM   the Chromium binary (default: chromium-headless-shell, else chromium, on PATH)
//   VRIX_SCREENSHOT where the screenshot of the panel goes (default: build/native/serve-panel.png)
//
// It opens the page, picks a source and a destination package, sees the labels, sees Take
// flash by stepping the clock, takes, sees the tallies follow the router reports, undoes, uses
// the keyboard, routes from outside, watches a second page follow, measures the time from a
// click to the page showing its result, records the session and plays the recording with
// `vrix_host run`, and ends the session with Ctrl-C. Then, briefly, the alarm overview panel:
// an alarm's state set from outside and a menu entry chosen, by mouse and by keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const vrixHost = process.env.VRIX_HOST || path.join(root, 'build/native/bin/vrix_host');
const screenshot = process.env.VRIX_SCREENSHOT || path.join(root, 'build/native/serve-panel.png');
const say = (text) => console.log('browser test: ' + text);

function findChromium() {
  if (process.env.VRIX_CHROMIUM) return process.env.VRIX_CHROMIUM;
  for (const name of ['chromium-headless-shell', 'chromium']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch { /* not here */ }
    }
  }
  throw new Error('no Chromium found: install chromium-headless-shell (bash tools/deps.sh browser) or set VRIX_CHROMIUM');
}

// Starts `vrix_host serve` on a free port with the clock paused (and `extra` arguments);
// resolves with its URL.
function startServe(extra = []) {
  const child = spawn(vrixHost, ['serve', '--port', '0', '--paused', ...extra], {stdio: ['ignore', 'pipe', 'pipe']});
  const output = {out: '', err: ''};
  child.stdout.on('data', (d) => { output.out += d; });
  child.stderr.on('data', (d) => { output.err += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal})));
  const url = new Promise((resolve, reject) => {
    const look = () => {
      const found = /is live at (http:\/\/\S+)/.exec(output.out);
      if (found) resolve(found[1]);
    };
    child.stdout.on('data', look);
    exited.then((how) => reject(new Error('vrix_host serve ended (' + JSON.stringify(how) + '): ' + output.err)));
  });
  return {child, output, exited, url};
}

test('the live panel in Chromium', async (t) => {
  say('starting vrix_host serve');
  const serve = startServe();
  const url = await serve.url;
  say('the panel is at ' + url + '; starting ' + findChromium());
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vrix-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport: {width: 1400, height: 1000},
    acceptDownloads: true,
  });
  const errors = [];
  const page = browser.pages()[0] || await browser.newPage();
  page.on('pageerror', (e) => errors.push(e.message));

  const control = (p, id) => p.locator(`[data-control="${id}"]`);
  const row = (p, list, name) => control(p, list).locator('.row', {hasText: new RegExp('^\\d+' + name + '$')});
  const text = (p, id) => p.locator(`[data-control="${id}"]`).getAttribute('data-text');
  const expectText = async (p, id, wanted) => {
    await p.waitForFunction(([id, wanted]) => document.querySelector(`[data-control="${id}"]`)?.dataset.text === wanted,
      [id, wanted]);
  };
  const routerCell = (p, destination) => p.locator(`#router-table tr[data-destination="${destination}"] td`).nth(2);
  const steps = async (p, line) => p.locator('#trace-lines li.step', {hasText: line}).count();

  try {
    await t.test('opens the page and draws the panel from its layout', async () => {
      say('opening the page');
      await page.goto(url);
      await page.locator('#connection.up').waitFor();
      await control(page, 'Take').waitFor();
      assert.equal(await page.locator('#title').textContent(), 'J8 X-Y package router');
      assert.equal(await control(page, 'Take').isDisabled(), true);
      const box = await control(page, 'Take').boundingBox();
      assert.equal(Math.round(box.width), 280);
      assert.equal(await control(page, 'videolevel').locator('img').getAttribute('src'), '/layout/images/EnabledTick.png');
    });

    await t.test('picks a source and a destination package and sees the labels', async () => {
      say('picking CAM 3 and MON 2');
      await row(page, 'Sources', 'CAM 3').click();
      await expectText(page, 'NewVidTally', 'CAM 3');
      await expectText(page, 'NewAudTally', 'CAM 3 MIC');
      await row(page, 'Destinations', 'MON 2').click();
      await expectText(page, 'VidDest', 'MON 2');
      await expectText(page, 'VidTally', 'CAM 2');
      await page.waitForFunction(() => !document.querySelector('[data-control="Take"]').disabled);
      assert.equal(await control(page, 'Sources').locator('[aria-selected="true"]').textContent(), '3CAM 3');
    });

    await t.test('sees Take flash by stepping the clock', async () => {
      say('stepping the clock through the flash');
      const look = () => control(page, 'Take').evaluate((e) => [e.dataset.statesheet, getComputedStyle(e).backgroundColor]);
      const [, before] = await look();
      await page.locator('#clock-step').click();
      await page.waitForFunction(() => document.querySelector('[data-control="Take"]').dataset.statesheet === 'QX_TakeLow');
      const [, low] = await look();
      assert.equal(low, 'rgb(92, 18, 16)');  // the layout's dark red face
      assert.equal(await page.locator('#clock-now').textContent(), '1.000 s');
      await page.locator('#clock-step').click();
      await page.waitForFunction(() => document.querySelector('[data-control="Take"]').dataset.statesheet === 'QX_TakeHigh');
      const [, high] = await look();
      assert.equal(high, 'rgb(224, 36, 27)');
      assert.equal(high, before);
    });

    await t.test('takes, and the tallies follow the router reports', async () => {
      say('taking CAM 3 onto MON 2');
      await control(page, 'Take').click();
      await page.waitForFunction(() => document.querySelector('#router-table tr[data-destination="2"] td:nth-child(3)').textContent === 'CAM 3');
      await expectText(page, 'VidTally', 'CAM 3');
      await expectText(page, 'AudTally', 'CAM 3 MIC');
      assert.equal(await control(page, 'Take').isDisabled(), true);
      assert.ok(await page.locator('#trace-lines li', {hasText: "router report device 11 destination 2 = source 3 'CAM 3'"}).count() >= 1);
    });

    await t.test('undoes', async () => {
      say('undoing the take');
      await control(page, 'Undo').click();
      await page.waitForFunction(() => document.querySelector('#router-table tr[data-destination="2"] td:nth-child(3)').textContent === 'CAM 2');
      await page.waitForFunction(() => document.querySelector('[data-control="Undo"]').disabled);
    });

    await t.test('operates with the keyboard, and a key fires once', async () => {
      say('using the keyboard');
      await control(page, 'Sources').focus();
      await page.keyboard.press('ArrowDown');  // from CAM 3 to CAM 4
      await expectText(page, 'NewVidTally', 'CAM 4');
      await control(page, 'Destinations').focus();
      await page.keyboard.press('ArrowDown');  // from MON 2 to MON 3
      await expectText(page, 'VidDest', 'MON 3');
      await page.waitForFunction(() => !document.querySelector('[data-control="Take"]').disabled);
      await page.keyboard.press('t');  // Take's key
      await page.waitForFunction(() => document.querySelector('#router-table tr[data-destination="3"] td:nth-child(3)').textContent === 'CAM 4');
      // Enter on the focused Clear button, then Clear's own key while it is focused: two presses.
      await control(page, 'Clear').focus();
      await page.keyboard.press('Enter');
      await page.keyboard.press('c');
      await page.waitForFunction(() => document.querySelectorAll('#trace-lines li.step').length > 0 &&
        [...document.querySelectorAll('#trace-lines li.step')].filter((l) => l.textContent.endsWith('press Clear')).length === 2);
      // Held down, a key repeats in the browser; the page sends it once.
      await page.keyboard.down('c');
      await page.keyboard.down('c');
      await page.keyboard.up('c');
      await page.locator('#note-text').fill('after the keys');
      await page.locator('#note-add').click();
      await page.locator('#trace-lines li.note', {hasText: 'after the keys'}).waitFor();
      assert.equal(await steps(page, 'press Clear'), 3);
      assert.equal(await steps(page, 'press Take'), 2);
    });

    await t.test('routes from outside and a second page follows', async () => {
      say('routing BARS to MON 3 from outside, watched by a second page');
      const second = await browser.newPage();
      await second.goto(url);
      await control(second, 'Take').waitFor();
      await row(page, 'Destinations', 'MON 3').click();
      await expectText(page, 'VidTally', 'CAM 4');
      await page.locator('#router-choice').selectOption({label: 'J8 SDI Router (11)'});
      await page.locator('#route-source').selectOption({label: '42 BARS'});
      await page.locator('#route-destination').selectOption({label: '3 MON 3'});
      await page.locator('#route-make').click();
      await expectText(page, 'VidTally', 'BARS');
      await expectText(second, 'VidTally', 'BARS');
      await second.waitForFunction(() => document.querySelector('#router-table tr[data-destination="3"] td:nth-child(3)').textContent === 'BARS');
      assert.equal(await routerCell(page, 3).textContent(), 'BARS');
      await second.close();
    });

    await t.test('measures the time from a click to the page showing its result', async () => {
      say('measuring click-to-result latency over 30 clicks');
      const times = await page.evaluate(async () => {
        const label = document.querySelector('[data-control="NewVidTally"]');
        const rows = document.querySelectorAll('[data-control="Sources"] .row');
        const out = [];
        for (let i = 0; i < 30; ++i) {
          const target = i % 2 === 0 ? 5 : 6;  // CAM 5, CAM 6
          const wanted = 'CAM ' + target;
          const shown = new Promise((resolve) => {
            const observer = new MutationObserver(() => {
              if (label.dataset.text === wanted) {
                observer.disconnect();
                resolve();
              }
            });
            observer.observe(label, {attributes: true, childList: true, subtree: true});
          });
          const start = performance.now();
          rows[target - 1].click();
          await shown;
          out.push(performance.now() - start);
        }
        return out;
      });
      const sorted = [...times].sort((a, b) => a - b);
      const median = (sorted[14] + sorted[15]) / 2;
      say(`click-to-result latency: median ${median.toFixed(1)} ms over ${times.length} clicks ` +
          `(fastest ${sorted[0].toFixed(1)} ms, slowest ${sorted[sorted.length - 1].toFixed(1)} ms)`);
      t.diagnostic(`click-to-result latency median ${median.toFixed(1)} ms`);
    });

    await t.test('saves a screenshot of the panel', async () => {
      await row(page, 'Destinations', 'MON 2').click();
      await expectText(page, 'VidDest', 'MON 2');
      await page.locator('#clock-step').click();
      await page.waitForFunction(() => document.querySelector('[data-control="Take"]').dataset.statesheet === 'QX_TakeLow');
      fs.mkdirSync(path.dirname(screenshot), {recursive: true});
      await page.screenshot({path: screenshot});
      say('screenshot: ' + screenshot);
    });

    await t.test('records the session, and vrix_host run plays the recording with the same outcome', async () => {
      say('downloading the recorded scenario and playing it with vrix_host run');
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#scenario-download').click()]);
      const file = path.join(profile, 'session.scenario');
      await download.saveAs(file);
      const recorded = fs.readFileSync(file, 'utf8');
      for (const line of ['pick Sources "CAM 3"', 'wait 1000ms\nexpect statesheet Take QX_TakeLow', 'press Take',
                          'press Undo', 'route "J8 SDI Router" "BARS" "MON 3"', 'expect text VidTally "BARS"',
                          'note "after the keys"']) {
        assert.ok(recorded.includes(line), line + ' not in the recording:\n' + recorded);
      }
      const played = spawnSync(vrixHost, ['run', file, '--quiet'], {encoding: 'utf8'});
      assert.equal(played.status, 0, played.stdout + played.stderr);
      assert.match(played.stdout, / 0 failed; 0 warning\(s\); 0 protocol breach\(es\)/);
      assert.match(played.stdout, /PASSED/);
    });

    assert.deepEqual(errors, [], 'errors in the page');
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    say('ending the session with SIGINT');
    serve.child.kill('SIGINT');
    const how = await serve.exited;
    await t.test('Ctrl-C unloads the script and ends the session with a clean ledger', () => {
      assert.equal(how.code, 0, serve.output.out + serve.output.err);
      assert.match(serve.output.out, /0 protocol breach\(es\)/);
      assert.match(serve.output.out, /PASSED/);
    });
  }
});

test('the alarm and menu controls in Chromium', async (t) => {
  say('starting vrix_host serve with the alarm overview panel');
  const serve = startServe(['--library', path.join(path.dirname(vrixHost), 'libalarm_overview.so'),
                            '--facility', path.join(root, 'panels/alarms/alarm_facility.json')]);
  const url = await serve.url;
  const browser = await chromium.launch({executablePath: findChromium(), headless: true,
                                         args: ['--headless', '--disable-gpu', '--no-first-run']});
  const errors = [];
  const page = await browser.newPage({viewport: {width: 1400, height: 900}});
  page.on('pageerror', (e) => errors.push(e.message));
  const alarm = (id) => page.locator(`[data-control="${id}"]`);
  const shows = (id, key, wanted) => page.waitForFunction(([id, key, wanted]) =>
    document.querySelector(`[data-control="${id}"]`)?.dataset[key] === wanted, [id, key, wanted]);
  try {
    await t.test('sets an alarm from outside and chooses menu entries', async () => {
      await page.goto(url);
      await alarm('ActionAll').waitFor();
      assert.equal(await alarm('alm_aircon').getAttribute('data-value'), '3');  // the layout's first state
      await alarm('alm_tx1').click();
      await page.locator('#choices [data-choice="1 raised"]').click();
      await shows('alm_tx1', 'value', '1');
      await shows('alm_tx1', 'look', 'raised');
      await shows('RaisedCount', 'text', '1 alarm raised');  // the panel's own handler
      await alarm('ActionAll').click();
      await page.locator('#choices [data-choice="2"]').click();
      await shows('alm_fire', 'alarm', '2');
      await shows('alm_fire', 'value', '2');
      // The menu's key opens it; the arrow keys move to an entry, Enter chooses it.
      await page.keyboard.press('s');
      await page.keyboard.press('ArrowDown');  // from "ack" to "0"
      await page.keyboard.press('Enter');
      await shows('alm_fire', 'alarm', '0');
      assert.equal(await page.locator('#choices').count(), 0);
      const recorded = await (await page.request.get(url + 'api/scenario')).text();
      for (const line of ['set alm_tx1 1\n', 'choose ActionAll 2\n', 'choose ActionAll 0\n', 'expect alarm alm_fire "0"']) {
        assert.ok(recorded.includes(line), line + ' not in the recording:\n' + recorded);
      }
    });
    assert.deepEqual(errors, [], 'errors in the page');
  } finally {
    await browser.close();
    serve.child.kill('SIGINT');
    const how = await serve.exited;
    await t.test('the session ends with a clean ledger', () => {
      assert.equal(how.code, 0, serve.output.out + serve.output.err);
      assert.match(serve.output.out, /1 alarm state\(s\) set from outside/);
    });
  }
});
