// Reads a KTX 2.0 file with npm's ktx-parse and prints what it found, one fact a
// line, for the container tests: node ktx2_dump.mjs KTX_PARSE_INDEX FILE.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const { read } = await import(pathToFileURL(process.argv[2]).href);
const container = read(new Uint8Array(readFileSync(process.argv[3])));
const facts = ['vkFormat', 'typeSize', 'pixelWidth', 'pixelHeight', 'pixelDepth', 'layerCount',
               'faceCount', 'levelCount', 'supercompressionScheme'];
for (const fact of facts) console.log(fact, container[fact]);
console.log('descriptors', container.dataFormatDescriptor.length);
const dfd = container.dataFormatDescriptor[0];
for (const fact of ['vendorId', 'descriptorType', 'versionNumber', 'colorModel', 'colorPrimaries',
                    'transferFunction', 'flags']) {
  console.log('dfd.' + fact, dfd[fact]);
}
console.log('dfd.texelBlockDimension', dfd.texelBlockDimension.join(','));
console.log('dfd.bytesPlane', dfd.bytesPlane.join(','));
for (const sample of dfd.samples) {
  console.log('sample', sample.bitOffset, sample.bitLength, sample.channelType,
              sample.sampleLower >>> 0, sample.sampleUpper >>> 0);
}
for (const [key, value] of Object.entries(container.keyValue)) {
  const text = typeof value === 'string' ? value : new TextDecoder().decode(value);
  console.log('key', key, JSON.stringify(text.replace(/\0$/, '')));
}
container.levels.forEach((level, index) => {
  console.log('level', index, level.uncompressedByteLength, Buffer.from(level.levelData).toString('hex'));
});
