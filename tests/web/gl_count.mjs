// Counts what each animation frame asks of WebGL, for the browser test and tests/web/frame_trace.mjs:
// every method of the page's WebGL contexts is wrapped (in the test's page only, never the shipped
// one) and the calls are tallied per animation frame.
//   await page.evaluateOnNewDocument(glCountScript);
//   await page.evaluate(() => window.velmoraGl.start());  ... later:
//   const frames = await page.evaluate(() => window.velmoraGl.stop());  // one record per frame
// A record: { calls, draws, uploads, imageUploads, uploadBytes, buffers, pixels } with draws =
// drawArrays + drawElements, uploads = texImage2D + texSubImage2D (any texture upload), imageUploads
// = those from a decoded image (the sprites; texts come as pixel arrays), buffers = bufferData +
// bufferSubData, pixels = the area the frame's triangles cover, clipped to the scissor box (each
// triangle counted by half its bounding box: exact for the upright quads the game draws, more for
// turned ones), so pixels / (width x height) is how many times over the frame is painted, and files =
// { FILE: draws } for the sprites the frame's draws sampled (a texture is known by the file whose
// decoded image the page uploaded into it).

// Runs in the page before any of its scripts.
export function glCountScript() {
  const gl = (window.velmoraGl = { on: false, frames: [], now: null, names: {} });
  const fresh = () => ({ calls: 0, draws: 0, uploads: 0, imageUploads: 0, uploadBytes: 0, buffers: 0, pixels: 0 });
  // What the vertex buffers hold and where positions are read from (attribute 0, two floats).
  const shadow = new Map();
  const sizes = new Map();
  const files = (gl.textureFiles = new Map());  // texture -> the sprite file uploaded into it
  let texture = null;
  let arrayBuffer = null, posStride = 0, posOffset = -1, scissorOn = false, box = null;
  const track = {
    bindBuffer(a) { if (a[0] === 0x8892) arrayBuffer = a[1]; },
    // (WebGL 2's forms add a source offset and length into the view.)
    bufferData(a) {
      if (a[0] !== 0x8892 || !ArrayBuffer.isView(a[1])) return;
      const at = a[1].byteOffset + (a[3] || 0), n = a.length > 4 ? a[4] : a[1].byteLength - (a[3] || 0);
      shadow.set(arrayBuffer, new Uint8Array(a[1].buffer.slice(at, at + n)));
    },
    bufferSubData(a) {
      const b = shadow.get(arrayBuffer);
      if (a[0] !== 0x8892 || !b || !ArrayBuffer.isView(a[2])) return;
      const at = a[2].byteOffset + (a[3] || 0), n = a.length > 4 ? a[4] : a[2].byteLength - (a[3] || 0);
      const src = new Uint8Array(a[2].buffer, at, n);
      if (a[1] + src.length <= b.length) b.set(src, a[1]);
    },
    vertexAttribPointer(a) { if (a[0] === 0) { posStride = a[4] || 8; posOffset = a[5]; } },
    enable(a) { if (a[0] === 0x0C11) scissorOn = true; },
    disable(a) { if (a[0] === 0x0C11) scissorOn = false; },
    scissor(a) { box = a.slice(0, 4); },
    bindTexture(a) { texture = a[1]; },
    texImage2D(a) {
      sizes.set(texture, a.length >= 8 ? a[3] + 'x' + a[4] : (a[5] && a[5].width) + 'x' + (a[5] && a[5].height));
      const src = a[a.length - 1], images = window.Module && window.Module.velmoraImages;
      files.delete(texture);
      if (!images || !src || typeof src !== 'object' || ArrayBuffer.isView(src)) return;
      for (const file of Object.keys(images)) if (images[file].bitmap === src) files.set(texture, file);
    },
  };
  const covered = (ctx, mode, first, count) => {
    const b = shadow.get(arrayBuffer);
    if (!b || posOffset < 0 || (mode !== 4 && mode !== 5 && mode !== 6)) return 0;
    const v = new DataView(b.buffer);
    const at = (i) => { const o = posOffset + i * posStride; return o + 8 <= b.length ? [v.getFloat32(o, true), v.getFloat32(o + 4, true)] : null; };
    const W = ctx.drawingBufferWidth, H = ctx.drawingBufferHeight;
    // SDL draws in window pixels from the top; the scissor box counts from the bottom.
    let cx0 = 0, cy0 = 0, cx1 = W, cy1 = H;
    if (scissorOn && box) { cx0 = box[0]; cx1 = box[0] + box[2]; cy0 = H - box[1] - box[3]; cy1 = H - box[1]; }
    let sum = 0;
    const tri = (p, q, r) => {
      if (!p || !q || !r) return;
      const x0 = Math.max(cx0, Math.min(p[0], q[0], r[0])), x1 = Math.min(cx1, Math.max(p[0], q[0], r[0]));
      const y0 = Math.max(cy0, Math.min(p[1], q[1], r[1])), y1 = Math.min(cy1, Math.max(p[1], q[1], r[1]));
      if (x1 > x0 && y1 > y0) sum += (x1 - x0) * (y1 - y0) / 2;
    };
    if (mode === 4) for (let i = 0; i + 2 < count; i += 3) tri(at(first + i), at(first + i + 1), at(first + i + 2));
    else if (mode === 5) for (let i = 0; i + 2 < count; i++) tri(at(first + i), at(first + i + 1), at(first + i + 2));
    else for (let i = 1; i + 1 < count; i++) tri(at(first), at(first + i), at(first + i + 1));
    return sum;
  };
  const draws = new Set(['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
    'drawArraysInstancedANGLE', 'drawElementsInstancedANGLE']);
  const uploads = new Set(['texImage2D', 'texSubImage2D', 'compressedTexImage2D', 'compressedTexSubImage2D']);
  const buffers = new Set(['bufferData', 'bufferSubData']);
  // The bytes a texture upload carries: width x height x 4 from its arguments or its source's size.
  const bytesOf = (name, a) => {
    const src = a[a.length - 1];
    if (src && typeof src === 'object' && 'width' in src && 'height' in src && !ArrayBuffer.isView(src))
      return src.width * src.height * 4;
    const w = name === 'texImage2D' ? a[3] : a[4], h = name === 'texImage2D' ? a[4] : a[5];
    return typeof w === 'number' && typeof h === 'number' ? w * h * 4 : 0;
  };
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    for (const name of Object.getOwnPropertyNames(C.prototype)) {
      const d = Object.getOwnPropertyDescriptor(C.prototype, name);
      if (!d || typeof d.value !== 'function' || name === 'constructor') continue;
      const f = d.value;
      const t = track[name];
      C.prototype[name] = function (...a) {
        if (t) t(a);
        if (gl.on) {
          if (name === 'drawArrays') {
            const px = covered(this, a[0], a[1], a[2]);
            gl.now.pixels += px;
            if (gl.detail) gl.now.list = (gl.now.list || []).concat([[Math.round(px), a[2], sizes.get(texture) || '-']]);
          }
          const n = gl.now;
          n.calls++;
          gl.names[name] = (gl.names[name] || 0) + 1;
          if (draws.has(name)) {
            n.draws++;
            const file = files.get(texture);
            if (file) { n.files = n.files || {}; n.files[file] = (n.files[file] || 0) + 1; }
          }
          else if (uploads.has(name)) {
            n.uploads++;
            n.uploadBytes += bytesOf(name, a);
            const src = a[a.length - 1];
            if (src && typeof src === 'object' && !ArrayBuffer.isView(src)) n.imageUploads++;
            if (gl.detail) (n.sizes = n.sizes || []).push(bytesOf(name, a));
          }
          else if (buffers.has(name)) n.buffers++;
        }
        return f.apply(this, a);
      };
    }
  }
  // A frame's tally starts with each animation frame's first callback.
  const raf = window.requestAnimationFrame.bind(window);
  let frameAt = -1;
  window.requestAnimationFrame = (cb) => raf((t) => {
    if (gl.on && t !== frameAt) {
      frameAt = t;
      if (gl.now.calls) gl.frames.push(gl.now);
      gl.now = fresh();
    }
    cb(t);
  });
  gl.start = () => { gl.frames = []; gl.names = {}; gl.now = fresh(); gl.on = true; };
  gl.stop = () => { gl.on = false; if (gl.now && gl.now.calls) gl.frames.push(gl.now); return gl.frames; };
}

// The frames' counts summed up: the most of each kind in one frame, the totals and the frame count.
export function glSummary(frames) {
  const s = { frames: frames.length, maxCalls: 0, maxDraws: 0, maxUploads: 0, uploads: 0, uploadBytes: 0,
    calls: 0, draws: 0, framesWithUploads: 0, pixels: 0, imageUploads: 0 };
  for (const f of frames) {
    s.maxCalls = Math.max(s.maxCalls, f.calls);
    s.maxDraws = Math.max(s.maxDraws, f.draws);
    s.maxUploads = Math.max(s.maxUploads, f.uploads);
    s.calls += f.calls;
    s.draws += f.draws;
    s.uploads += f.uploads;
    s.uploadBytes += f.uploadBytes;
    s.pixels += f.pixels;
    s.imageUploads += f.imageUploads;
    if (f.uploads) s.framesWithUploads++;
  }
  return s;
}
