// The export endpoint of the stand-in: the file of a transcription in the asked format, composed
// from the request's options, as real bytes — a text file, a one-page PDF, a minimal Word file —
// so a test can compare a saved file with what the stand-in answered.
import { deflateRawSync } from "node:zlib";
import { badRequest, notFound } from "./http.mjs";

const FORMATS = {
  txt: "text/plain; charset=utf-8",
  pdf: "application/pdf",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
};

function clock(ms) {
  const whole = Math.floor(ms / 1000);
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

const NAMES = { en: "English", es: "Spanish", de: "German", fr: "French", it: "Italian" };

/** The transcript's lines as the options ask: one block per speaker turn, blank lines between. */
export function exportLines(record, options) {
  const mode = options.translation ?? null;
  const label = (lang) => (lang ? (options.language_label_format === "code" ? lang : (NAMES[lang] ?? lang)) : null);
  const blocks = [];
  let block = null;
  for (const token of record.tokens ?? []) {
    if (token.text === "<end>") continue;
    const translation = token.translation_status === "translation";
    if ((mode === null || mode === "source_language") && translation) continue;
    if (mode === "target_language" && !translation) continue;
    const speaker = token.speaker || null;
    if (block && block.speaker === speaker && translation && mode === "both") {
      block.translation = (block.translation ?? "") + token.text;
      block.translationLanguage ??= token.language ?? null;
      continue;
    }
    if (!block || block.speaker !== speaker) {
      block = { speaker, start: token.start_ms ?? null, language: token.language ?? null, text: "", translation: null, translationLanguage: null };
      blocks.push(block);
    }
    block.text += token.text;
  }
  const lines = [record.name, ""];
  for (const b of blocks) {
    const head = [];
    if (options.timestamps && b.start !== null) head.push(`[${clock(b.start)}]`);
    if (options.speaker_labels && b.speaker) head.push(`${record.speaker_names?.[b.speaker] || `Speaker ${b.speaker}`}:`);
    if (head.length) lines.push(head.join(" "));
    const prefix = (lang) => (options.language_labels && label(lang) ? `[${label(lang)}] ` : "");
    lines.push(prefix(b.language) + b.text.trim());
    if (b.translation !== null) lines.push(prefix(b.translationLanguage) + b.translation.trim());
    lines.push("");
  }
  return lines;
}

/** A one-page PDF 1.4 showing the lines in Helvetica; characters outside Latin-1 become "?". */
export function pdfBytes(lines) {
  const escape = (line) => line.replace(/[^\x20-\x7e\xa0-\xff]/g, "?").replace(/[\\()]/g, (c) => `\\${c}`);
  const text = lines.slice(0, 60).map((line, i) => `${i === 0 ? "" : "T* "}(${escape(line)}) Tj`).join("\n");
  const content = `BT /F1 11 Tf 14 TL 50 800 Td\n${text}\nET`;
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    `<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  ];
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(Buffer.byteLength(out, "latin1"));
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = Buffer.byteLength(out, "latin1");
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** A ZIP archive of deflated entries {name, data}. */
export function zipBytes(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBytes = Buffer.from(name, "utf8");
    const packed = deflateRawSync(data);
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const centralSize = centrals.reduce((n, b) => n + b.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(centralSize, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, ...centrals, end]);
}

const xml = (text) => text.replace(/[<>&"]/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;" })[c]);

/** A minimal Word document: one paragraph per line. */
export function docxBytes(lines) {
  const paragraphs = lines.map((line) => `<w:p><w:r><w:t xml:space="preserve">${xml(line)}</w:t></w:r></w:p>`).join("");
  const file = (text) => Buffer.from(`<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n${text}`, "utf8");
  return zipBytes([
    {
      name: "[Content_Types].xml",
      data: file(
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
      ),
    },
    {
      name: "_rels/.rels",
      data: file(
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
      ),
    },
    { name: "word/document.xml", data: file(`<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${paragraphs}</w:body></w:document>`) },
  ]);
}

export function exportFile(record, options) {
  const lines = exportLines(record, options);
  if (options.format === "pdf") return pdfBytes(lines);
  if (options.format === "docx") return docxBytes(lines);
  return Buffer.from(lines.join("\n"), "utf8");
}

/** @type {import("./api.mjs").Route[]} */
export const EXPORT_ROUTES = [
  {
    origin: "regional",
    method: "POST",
    path: "/api/v1/transcriptions/:id/export",
    auth: true,
    handle: ({ user, data, params, body }) => {
      const record = data.transcriptions.find((t) => t.id === params.id);
      if (!record || !user.memberships.some((m) => m.organization_id === record.organization_id)) return notFound();
      if (!body || !FORMATS[body.format]) return badRequest("format must be txt, pdf or docx");
      const name = typeof body.filename === "string" && body.filename ? body.filename : "transcript";
      return {
        status: 200,
        headers: { "content-type": FORMATS[body.format], "content-disposition": `attachment; filename="${encodeURIComponent(name)}.${body.format}"` },
        raw: exportFile(record, body),
      };
    },
  },
];
