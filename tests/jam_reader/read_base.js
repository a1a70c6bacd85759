// SPDX-License-Identifier: GPL-2.0-or-later
// Reads a JAM base through the fidonet-jam package, an outside JAM reader,
// and prints every message in the plain form that jam_outside_reader_test
// compares with what it wrote. Usage: node read_base.js <base without extension>
'use strict';
const JAM = require('fidonet-jam');

const base = JAM(process.argv[2]);
const esc = (s) => String(s === undefined || s === null ? '-' : s).replace(/\\/g, '\\\\').replace(/\r/g, '\\r').replace(/\n/g, '\\n');
const call = (f, ...args) => new Promise((ok, fail) => f(...args, (err, v) => (err ? fail(err) : ok(v))));

(async () => {
  await call(base.readJDX.bind(base));
  await call(base.readFixedHeaderInfoStruct.bind(base));
  const out = [`active=${base.fixedHeader.activemsgs} size=${base.size()}`];
  for (let n = 1; n <= base.size(); n++) {
    const h = await call(base.readHeader.bind(base), n);
    const d = base.decodeHeader(h);
    const text = await call(base.decodeMessage.bind(base), h, {});
    const children = await call(base.getChildrenNumbers.bind(base), n);
    const parent = await call(base.getParentNumber.bind(base), n);
    out.push(`message ${n} number=${h.MessageNumber} attr=${h.Attribute.toString(16)}`);
    out.push(`from=${esc(d.from)} to=${esc(d.to)} subj=${esc(d.subj)}`);
    out.push(`orig=${esc(d.origAddr)} dest=${esc(d.toAddr)} msgid=${esc(d.msgid)} pid=${esc(d.pid)}` +
             ` reply=${esc(d.replyid)} parent=${esc(parent)}`);
    for (const k of d.kludges) out.push(`kludge=${esc(k)}`);
    out.push(`tocrc=${base.crc32(d.to) === base.indexStructure[n - 1].ToCRC ? 'ok' : 'bad'}` +
             ` msgidcrc=${d.msgid === undefined || base.crc32(d.msgid) === h.MSGIDcrc ? 'ok' : 'bad'}`);
    out.push(`replies=${children.join(',')}`);
    out.push(`text=${esc(text)}`);
  }
  process.stdout.write(out.join('\n') + '\n');
})().catch((e) => {
  process.stderr.write(String(e && e.stack || e) + '\n');
  process.exit(1);
});
