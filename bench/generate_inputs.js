// SPDX-License-Identifier: MIT
// Writes the benchmark inputs into the directory given as the first argument.
// Deterministic: the same files on every machine.
'use strict';
const fs = require('fs');
const path = require('path');

const out = process.argv[2];
fs.mkdirSync(out, { recursive: true });

let seed = 20261214;
const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const MB = 1024 * 1024;

// A 20 MB JSON document: an array of records with nesting, numbers, escapes, non-ASCII.
{
    const records = [];
    let size = 2;
    while (size < 20 * MB) {
        const record = JSON.stringify({
            id: Math.floor(random() * 1e9),
            name: 'user ' + Math.floor(random() * 1e6) + ' é "q"',
            email: 'u' + Math.floor(random() * 1e5) + '@example.com',
            score: Math.round(random() * 1e4) / 100,
            active: random() > 0.5,
            tags: ['a', 'bb', 'ccc'].slice(0, Math.floor(random() * 4)),
            nested: { x: random(), y: [1, 2, { z: null }] },
        });
        records.push(record);
        size += record.length + 1;
    }
    fs.writeFileSync(path.join(out, 'document.json'), '[' + records.join(',') + ']');
}

// 50 MB of mixed text: mostly ASCII words, with accents, German, Greek, Cyrillic, CJK.
const words = ['the', 'quick', 'Brown', 'fox', 'jumps', 'over', 'LAZY', 'dog', 'café', 'straße',
    'Ελληνικά', 'ΟΔΟΣ', 'Привет', '日本語', 'naïve', 'Œuvre', 'getUserProfile', 'x'];
{
    const parts = [];
    let size = 0;
    while (size < 50 * MB) {
        const word = pick(words);
        parts.push(word, (parts.length % 24 === 22) ? '\n' : ' ');
        size += Buffer.byteLength(word) + 1;
    }
    fs.writeFileSync(path.join(out, 'mixed.txt'), parts.join(''));
}

// 1 000 000 lines to sort.
{
    const lines = [];
    for (let i = 0; i < 1000000; i++)
        lines.push(pick(words) + ' ' + Math.floor(random() * 1e9).toString(36) + ' ' + (i % 7 ? 'Item' : 'item'));
    fs.writeFileSync(path.join(out, 'lines.txt'), lines.join('\n'));
}

// 50 MB of text for Base64, and its encoding.
{
    const parts = [];
    let size = 0;
    while (size < 50 * MB) {
        const word = pick(words);
        parts.push(word);
        size += Buffer.byteLength(word) + 1;
    }
    const text = Buffer.from(parts.join(' ')).subarray(0, 50 * MB);
    fs.writeFileSync(path.join(out, 'plain.txt'), text);
    fs.writeFileSync(path.join(out, 'plain.b64'), text.toString('base64'));
}

// One line for start-up cost.
fs.writeFileSync(path.join(out, 'one-line.json'), '{"a":1,"b":[true,null,"x"]}\n');

// ---------------------------------------------------------------------------------------
// Shapes of input people have, for the side-by-side comparisons (bench/out/shapes) and,
// at two sizes, for the scaling runs (bench/out/shapes/scale: NAME.1.EXT and NAME.2.EXT).

const shapes = path.join(out, 'shapes');
fs.mkdirSync(path.join(shapes, 'scale'), { recursive: true });

const int = (n) => Math.floor(random() * n);
const letters = 'abcdefghijklmnopqrstuvwxyz';
const makeWord = (min, max) => {
    let w = '';
    const n = min + int(max - min + 1);
    for (let i = 0; i < n; i++) w += letters[int(26)];
    return w;
};
const vocabulary = [];
for (let i = 0; i < 5000; i++) {
    const w = makeWord(2, 10);
    vocabulary.push(i % 5 === 0 ? w[0].toUpperCase() + w.slice(1) : w);
}

// Lines until `count` lines or `bytes` bytes, from `line(i)`.
const writeLines = (file, line, { count = Infinity, bytes = Infinity }) => {
    const parts = [];
    let size = 0;
    for (let i = 0; i < count && size < bytes; i++) {
        const l = line(i);
        parts.push(l);
        size += Buffer.byteLength(l) + 1;
    }
    fs.writeFileSync(file, parts.join('\n'));
};

// Sorting. `scale` multiplies the line counts.
const sortShapes = {
    // One to four random words of a 5000-word vocabulary.
    words: (scale) => ({ count: 1000000 * scale, line: () => {
        const n = 1 + int(4);
        const ws = [];
        for (let k = 0; k < n; k++) ws.push(pick(vocabulary));
        return ws.join(' ');
    } }),
    // Paths of a file tree walked depth first, as find prints them: long shared prefixes.
    paths: (scale) => {
        const dirs = ['src', 'lib', 'include', 'test', 'tests', 'node_modules', 'packages', 'components',
            'utils', 'internal', 'core', 'api', 'v1', 'v2', 'build', 'dist', 'assets', 'images', 'icons',
            'locales', 'docs', 'examples', 'vendor', 'third_party', 'platform', 'linux', 'common', 'models',
            'views', 'controllers', 'services', 'helpers', '@babel', '@types', 'typescript', 'webpack'];
        const exts = ['.js', '.ts', '.cpp', '.h', '.json', '.md', '.png', '.svg', '.py', '.d.ts', '.map', '.txt'];
        const roots = ['/home/alex/projects/quellor-text', '/home/alex/projects/website',
            '/usr/share/icons/hicolor', '/usr/lib/x86_64-linux-gnu', '/home/alex/.cache/yarn/v6'];
        const paths = [];
        const walk = (prefix, depth) => {
            const files = int(depth < 3 ? 4 : 12);
            for (let f = 0; f < files; f++) paths.push(prefix + '/' + makeWord(3, 14) + pick(exts));
            if (depth >= 11) return;
            const subdirs = depth < 2 ? 5 + int(4) : int(4);
            for (let d = 0; d < subdirs; d++) {
                const name = random() < 0.6 ? pick(dirs) : makeWord(3, 12);
                const sub = prefix + '/' + name;
                paths.push(sub);
                walk(sub, depth + 1);
            }
        };
        const wanted = 388000 * scale;
        for (let r = 0; paths.length < wanted; r++) walk(roots[r % roots.length] + (r >= roots.length ? '-' + r : ''), 0);
        paths.length = wanted;
        return { count: wanted, line: (i) => paths[i] };
    },
    // Log lines in time order from a few workers: the first 20 or so bytes are shared.
    logs: (scale) => {
        const levels = ['INFO ', 'INFO ', 'INFO ', 'DEBUG', 'WARN ', 'ERROR'];
        const routes = ['/api/v1/users/', '/api/v1/orders/', '/static/app.js', '/healthz', '/api/v2/search?q='];
        let t = Date.UTC(2026, 11, 14, 7, 0, 0);
        return { count: 400000 * scale, line: () => {
            t += int(3);
            const stamp = new Date(t).toISOString();
            return stamp + ' ' + pick(levels) + ' [http-worker-' + int(16) + '] GET ' + pick(routes) +
                int(100000) + ' ' + pick(['200', '200', '200', '304', '404', '500']) + ' ' + int(900) + 'ms';
        } };
    },
    // Short lines made of the same few words.
    repeats: (scale) => {
        const few = ['the', 'error', 'Error', 'in', 'module', 'at', 'line', 'failed'];
        return { count: 1000000 * scale, line: () => {
            const n = 3 + int(4);
            const ws = [];
            for (let k = 0; k < n; k++) ws.push(pick(few));
            return ws.join(' ');
        } };
    },
    // 1000 distinct lines, most of them often.
    duplicates: (scale) => {
        const distinct = [];
        for (let i = 0; i < 1000; i++) distinct.push(pick(vocabulary) + ' ' + pick(vocabulary) + ' ' + i);
        return { count: 1000000 * scale, line: () => distinct[Math.floor(distinct.length * random() * random())] };
    },
    // Short lines and, in the middle, one line of several megabytes.
    longline: (scale) => {
        const count = 500000 * scale;
        const words = [];
        for (let size = 0; size < 8 * MB * scale; size += 8) words.push(pick(vocabulary));
        const long = words.join(' ');
        return { count, line: (i) => (i === count / 2 ? long : pick(vocabulary) + ' ' + int(1000)) };
    },
};
for (const [name, make] of Object.entries(sortShapes)) {
    const s = make(1);
    writeLines(path.join(shapes, 'sort-' + name + '.txt'), s.line, { count: s.count });
    for (const k of [1, 2]) {
        const small = make(k / 10);
        writeLines(path.join(shapes, 'scale', 'sort-' + name + '.' + k + '.txt'), small.line, { count: small.count });
    }
}

// JSON documents of records; `record()` returns one value.
const jsonShapes = {
    integers: () => ({ id: int(1e9), ts: 1765000000000 + int(1e9), count: int(100), owner: int(50000),
        votes: [int(1000), int(1000), int(1000), int(1000)], flags: int(256), size: int(1e7) }),
    doubles: () => ({ lat: random() * 180 - 90, lon: random() * 360 - 180, temp: Math.round(random() * 4000 - 1000) / 100,
        price: Math.round(random() * 100000) / 100, ratio: random(), readings: [random() * 10, random() * 1e6, random() / 1000, -random()],
        small: random() * 1e-9, big: random() * 1e25, id: int(1e6) }),
    strings: () => ({ title: 'Re: "' + pick(words) + '" \u2014 ' + pick(words) + ' caf\u00e9 \u65e5\u672c\u8a9e',
        body: 'line one\nline\ttwo \\ "quoted" ' + pick(words) + ' \ud83d\ude00\u00e9\u00e8\n' + makeWord(5, 30),
        path: 'C:\\Users\\' + makeWord(3, 8) + '\\Documents\\' + makeWord(3, 10) + '.txt',
        tags: [pick(words), pick(words), '\u00c5ngstr\u00f6m', 'na\u00efve'], html: '<a href="/x?a=1&b=2">' + pick(words) + '</a>' }),
    deep: () => {
        // Nested 40 to 80 levels of objects and arrays.
        let value = { leaf: int(1000), name: pick(words) };
        const depth = 40 + int(41);
        for (let d = 0; d < depth; d++) value = d % 2 ? [value, d] : { level: d, child: value };
        return value;
    },
};
const writeJson = (file, record, bytes) => {
    const parts = [];
    let size = 2;
    while (size < bytes) {
        const r = JSON.stringify(record());
        parts.push(r);
        size += Buffer.byteLength(r) + 1;
    }
    fs.writeFileSync(file, '[' + parts.join(',') + ']');
};
// One flat array of numbers: integers, short decimals and full-precision doubles.
const numbers = () => {
    const k = int(4);
    return k === 0 ? int(1e6) : k === 1 ? Math.round(random() * 1e5) / 100 : k === 2 ? random() * 1000 : -random() * 1e-3;
};
const writeNumbers = (file, bytes) => {
    const parts = [];
    let size = 2;
    while (size < bytes) {
        const n = JSON.stringify(numbers());
        parts.push(n);
        size += n.length + 1;
    }
    fs.writeFileSync(file, '[' + parts.join(',') + ']');
};
for (const [name, record] of Object.entries(jsonShapes)) {
    writeJson(path.join(shapes, 'json-' + name + '.json'), record, 20 * MB);
    for (const k of [1, 2]) writeJson(path.join(shapes, 'scale', 'json-' + name + '.' + k + '.json'), record, 4 * MB * k);
}
writeNumbers(path.join(shapes, 'json-numbers.json'), 20 * MB);
for (const k of [1, 2]) writeNumbers(path.join(shapes, 'scale', 'json-numbers.' + k + '.json'), 4 * MB * k);

// Prose in several scripts, lines of about 70 characters, paragraphs between.
const textShapes = {
    latin: ['the', 'quick', 'Brown', 'fox', 'jumps', 'over', 'a', 'LAZY', 'dog', 'and', 'then', 'Runs',
        'into', 'forest', 'where', 'Nobody', 'can', 'find', 'it', 'again,', 'said', 'Mary.'],
    accented: ['café', 'crème', 'brûlée', 'Straße', 'Größe', 'naïve', 'Œuvre', 'ÉCOLE', 'zażółć', 'gęślą',
        'jaźń', 'Příliš', 'žluťoučký', 'kůň', 'Ångström', 'façade', 'señor', 'AÑO', 'déjà', 'vu', 'à', 'la'],
    cjk: ['日本語の', '文章を', '書きます。', '東京都', '中文', '汉字', '测试', '한국어', '텍스트', '漢字かな交じり文',
        '「引用」', '、', '。', 'データ', 'プログラム', '変換', '处理', '数据'],
    emoji: ['😀', '😂', '👍🏽', '❤️', '🎉', '🔥', '👨‍👩‍👧‍👦', '🙈', '✨', 'ok', 'lol', 'see', 'you', '🚀', '🇫🇷',
        '🤔', 'nice', '💯', 'Yes!', '🥳'],
};
textShapes.mixed = [].concat(...Object.values(textShapes));
const prose = (list, bytes) => {
    const parts = [];
    let size = 0;
    let column = 0;
    let lines = 0;
    while (size < bytes) {
        const w = pick(list);
        parts.push(w);
        size += Buffer.byteLength(w) + 1;
        column += w.length + 1;
        if (column > 70) {
            column = 0;
            lines++;
            parts.push(lines % 6 === 0 ? '\n\n' : '\n');
        } else {
            parts.push(' ');
        }
    }
    return parts.join('');
};
for (const [name, list] of Object.entries(textShapes)) {
    fs.writeFileSync(path.join(shapes, 'text-' + name + '.txt'), prose(list, 20 * MB));
    // The smaller input is the first half of the larger, cut at a line end: the same text
    // continued, so a transform that reads its first line as a header (CSV to JSON) sees
    // the same one at both sizes.
    const doubled = Buffer.from(prose(list, 8 * MB));
    const scaled = (k) => path.join(shapes, 'scale', 'text-' + name + '.' + k + '.txt');
    fs.writeFileSync(scaled(2), doubled);
    fs.writeFileSync(scaled(1), doubled.subarray(0, doubled.indexOf(0x0a, 4 * MB)));
}

// The decoders' inputs: each prose shape Base64- and percent-encoded.
for (const name of Object.keys(textShapes)) {
    const text = fs.readFileSync(path.join(shapes, 'text-' + name + '.txt'));
    fs.writeFileSync(path.join(shapes, 'text-' + name + '.b64'), text.toString('base64'));
    fs.writeFileSync(path.join(shapes, 'text-' + name + '.url'), encodeURIComponent(text.toString('utf8')));
}

// CSV with a header row, quoted fields holding commas, quotes and line breaks.
const writeCsv = (file, bytes) => {
    const parts = ['id,name,city,comment,amount'];
    let size = parts[0].length;
    for (let i = 0; size < bytes; i++) {
        const comment = random() < 0.2 ? '"said ""' + pick(words) + '"", then\n' + pick(words) + '"' : pick(words) + ' ' + pick(words);
        const row = [i, '"' + pick(vocabulary) + ', ' + pick(vocabulary) + '"', pick(['Paris', 'Zürich', '東京', 'Kraków']), comment, (random() * 1000).toFixed(2)].join(',');
        parts.push(row);
        size += Buffer.byteLength(row) + 1;
    }
    fs.writeFileSync(file, parts.join('\n') + '\n');
};
writeCsv(path.join(shapes, 'csv-records.csv'), 20 * MB);
for (const k of [1, 2]) writeCsv(path.join(shapes, 'scale', 'csv-records.' + k + '.csv'), 4 * MB * k);
