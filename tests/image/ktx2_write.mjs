// Writes a KTX 2.0 cube with npm's ktx-parse, for the reader's test: RGBA32F,
// face size 2 and its level of 1, texel t of face f of level k holding
// (k, f, t, 1); node ktx2_write.mjs KTX_PARSE_INDEX FILE.
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const ktx = await import(pathToFileURL(process.argv[2]).href);
const container = ktx.createDefaultContainer();
container.vkFormat = ktx.VK_FORMAT_R32G32B32A32_SFLOAT;
container.typeSize = 4;
container.pixelWidth = 2;
container.pixelHeight = 2;
container.faceCount = 6;
container.levelCount = 2;
container.levels = [];
for (let k = 0; k < 2; ++k) {
  const size = 2 >> k;
  const texels = new Float32Array(6 * size * size * 4);
  for (let f = 0; f < 6; ++f) {
    for (let t = 0; t < size * size; ++t) {
      texels.set([k, f, t, 1], ((f * size * size) + t) * 4);
    }
  }
  const bytes = new Uint8Array(texels.buffer);
  container.levels.push({ levelData: bytes, uncompressedByteLength: bytes.byteLength });
}
container.keyValue['cube2latlon.test'] = 'by ktx-parse';
container.keyValue['KTXorientation'] = 'rd';
writeFileSync(process.argv[3], ktx.write(container));
