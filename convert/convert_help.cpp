// The converter's usage, --help and --version texts, apart from the parser
// that reads the command line (convert_options.cpp); what --depth and --alpha
// are for is listed from the codec rows.
#include "convert/convert_help.h"

#include <cctype>
#include <string>
#include <vector>

#include "convert/convert_options.h"
#include "convert/tile_options.h"
#include "image/codec_registry.h"
#include "image/codec_table.h"
#include "projection/cube_layouts.h"
#include "projection/projection_names.h"

#ifndef C2L_VERSION
#error "C2L_VERSION must name the project version"
#endif

namespace {

// The written formats with an encoder, as a sentence lists them.
std::vector<const TImageCodec*> WrittenCodecs() {
    // The rows are kept in the order Codecs() gives them, so the --format list and the batch
    // extensions follow that order. The vector holds pointers to the rows, not copies, and each
    // caller uses it at once.
    std::vector<const TImageCodec*> written;
    for (const TImageCodec* codec : Codecs()) {
        // A row without an encoder can only be read, so it appears in neither list.
        if (codec->encode != nullptr) {
            written.push_back(codec);
        }
    }
    return written;
}

// Joins items the way a sentence lists them: none gives "", one stays as it is, two give "a or b",
// and three give "a, b or c".
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The nested condition picks the separator before each item: nothing before the first, "
        // or " before the last, and ", " before every other.
        text.append(i == 0 ? "" : i + 1 == items.size() ? " or " : ", ").append(items[i]);
    }
    return text;
}

// "png, jpeg (also jpg), ..., hdr (Radiance HDR) or exr (OpenEXR)", from the rows.
std::string FormatList() {
    // Each item is the row's name, followed in brackets by whatever the title and the other
    // extensions add to it.
    std::vector<std::string> items;
    for (const TImageCodec* codec : WrittenCodecs()) {
        // words gathers what the brackets will hold; if it stays empty, the row is shown by its
        // name alone.
        std::string words;
        std::string lower(codec->title);
        // Each char goes through unsigned char because std::tolower of a negative char is
        // undefined. Only the copy is lowered; the title itself is shown as written.
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // A title that only capitalises the name (a row jpeg titled JPEG) adds nothing, while a
        // title that says more ("Radiance HDR" for hdr) opens the brackets.
        if (lower != codec->name) {
            words = codec->title;
        }
        for (const std::string_view extension : codec->extensions) {
            // An extension equal to the name is already said. Each other extension follows the
            // title as "also x", or ", also x" after earlier words: a row named hdr, titled
            // Radiance HDR, with extensions hdr and pic would give "hdr (Radiance HDR, also pic)".
            if (extension != codec->name) {
                words.append(words.empty() ? "also " : ", also ").append(extension);
            }
        }
        std::string item(codec->name);
        // A row with nothing to add is listed by its name alone, with no empty brackets.
        if (!words.empty()) {
            item.append(" (").append(words).append(")");
        }
        // Items keep the row order, so the last written codec is the one that follows "or".
        items.push_back(item);
    }
    // For rows png, jpeg (extensions jpeg and jpg) and hdr (titled Radiance HDR), in that order,
    // this reads "png, jpeg (also jpg) or hdr (Radiance HDR)".
    return Joined(items);
}

// The extensions a batch writes other than PNG's, "jpg, .webp, ... or .exr".
std::string WrittenExtensions() {
    std::vector<std::string> items;
    // Walks the same rows as FormatList, so both lists name the written formats in the same order,
    // PNG aside.
    for (const TImageCodec* codec : WrittenCodecs()) {
        // PNG is left out because the help writes ".png" just before this list. A row without
        // extensions has nothing to add.
        if (codec != &kPngCodec && !codec->extensions.empty()) {
            // Only the first item lacks its dot, because the caller's text ends in "(." right
            // before the list: with jpg and webp the help reads "(.jpg or .webp by --format)".
            std::string item = items.empty() ? "" : ".";
            // Only each row's first extension is listed, the same one BatchExtension gives the
            // files a batch writes.
            items.push_back(item.append(codec->extensions.front()));
        }
    }
    // With a single other format the list is just that extension, as in "(.jpg by --format)".
    return Joined(items);
}

// text as lines of at most 79 columns, each but the first after indent
// spaces; the first begins at column first (the text before it is written).
std::string Wrapped(const std::string& text, size_t first, size_t indent = 21) {
    // Lines are filled word by word and broken only at spaces; a word is never split, whatever its
    // length.
    std::string lines;
    // column is the position on the current line, and it starts at first because the caller's text
    // already fills the columns before the first word.
    size_t column = first;
    size_t at = 0;
    // For example, "alpha beta" from column 21 puts alpha at once, reaching column 26. beta needs
    // 26 + 1 + 4 = 31, which is at most 79, so it follows after one space and the result is "alpha
    // beta\n".
    while (at < text.size()) {
        // The last word has no space after it, so the search fails and that word runs to the end
        // of the text.
        size_t end = text.find(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Two spaces in a row give an empty word here, which still adds its separating space, so
        // runs of spaces in text are kept.
        const std::string word = text.substr(at, end - at);
        // When first equals indent, as in every call here, this is false only for the first word,
        // which goes right after the caller's text with no space and no width check.
        if (column > first || column > indent) {
            // The 1 is the space before the word: at column 70 a nine-letter word would end at 80
            // and moves down, while an eight-letter one ends at 79 and stays.
            if (column + 1 + word.size() > 79) {
                // After a break the word starts at column indent with no space before it, under
                // the description's first word.
                lines.append("\n").append(indent, ' ');
                // column restarts at indent, so the next word's width check is measured from the
                // indented start.
                column = indent;
            } else if (column != first || first != indent) {
                // A space is written only between words, never at the end of a line, since a break
                // takes its place.
                lines += ' ';
                ++column;
            }
        }
        lines += word;
        // column now sits right after the word; a space is counted only when a following word fits
        // on this line.
        column += word.size();
        // end + 1 steps over the space. After the last word, at is past the end of the text and
        // the loop stops.
        at = end + 1;
    }
    // The closing newline ends the description's row, so the next option's literal can follow
    // directly.
    return lines + "\n";
}

}  // namespace

// One form per mode of the program. There is no closing newline, so HelpText adds its own after
// it.
std::string UsageLine() {
    // Each continuation line carries 27 spaces, the length of "Usage: cube2latlon-convert ", so
    // that its options start under the first option. A changed program name means realigning every
    // one of them.
    return "Usage: cube2latlon-convert INPUT OUTPUT [--exact] [--layout NAME] [--geometry G]\n"
           "                           [--width W] [--compression N] [--jobs N] [--depth 8|16]\n"
           "                           [--alpha drop|keep] [--format F] [--time]\n"
           "                           [--filter F] [--supersample N] [--yaw D] [--pitch D]\n"
           "                           [--roll D]\n"
           "       cube2latlon-convert --to LAYOUT INPUT OUTPUT [--face-size N]\n"
           "                           [--compression N] [--jobs N] [--depth 8|16]\n"
           "                           [--alpha drop|keep] [--format F] [--time]\n"
           "                           [--filter F] [--supersample N] [--yaw D] [--pitch D]\n"
           "                           [--roll D]\n"
           "       cube2latlon-convert --to VIEW [--from auto|equirect|LAYOUT] INPUT OUTPUT\n"
           "                           [--width W] [--height H] [--h-fov D] [--v-fov D]\n"
           "                           [--d-fov D] [sampling, turn and file options]\n"
           "       cube2latlon-convert --from PROJ [--to PROJ] INPUT.y4m|- OUTPUT.y4m|-\n"
           "                           [--format y4m|rgb24|gbrp] [--frame-size WxH] [--width W]\n"
           "                           [--height H] [sampling and turn options] [--jobs N]\n"
           "       cube2latlon-convert --to ibl|irradiance|sh INPUT OUTPUT [--face-size N]\n"
           "                           [--min-size N] [--roughness-mapping M]\n"
           "                           [--texel-format F] [--sh-bands B] [--sh-convention C]\n"
           "                           [--jobs N] [--time]\n"
           "       cube2latlon-convert --to tiles INPUT OUTDIR [--viewer V] [--tile-size N]\n"
           "                           [--face-size N] [--format F] [--quality N] [--force]\n"
           "       cube2latlon-convert --out-dir DIR [options] INPUT...";
}

// After the usage comes a blank line. Option rows keep one layout: two spaces, the option padded
// to column 21, then its text. Fixed rows are broken by hand. A row whose text comes from
// elsewhere (the view list, the codec rows, a constant) goes through Wrapped with first and indent
// both 21. That matches the column because the literal before it, such as "  --to VIEW          ",
// is 21 characters long, and Wrapped's closing newline lets the next row's literal start at once.
std::string HelpText() {
    // The limits in the text are read from the named constants at each call, so the help follows
    // them: the supersample count, the width and face-size maxima, the job count and the default
    // compression. ListWrittenTitles is handed a test on a codec row: holds_sixteen_bits for
    // --depth, holds_alpha for --alpha. KnownShapes completes the auto layout's line, and
    // TileHelpText's section sits between the layouts and the closing paragraphs.
    return UsageLine() +
           "\n"
           "Converts a cube map, a panorama or a view (PNG, JPEG, WebP, TIFF, Radiance HDR,\n"
           "OpenEXR or a KTX2 cube's top level, recognised by content) into an\n"
           "equirectangular panorama, by default an 8-bit RGB PNG, or with --to into a\n"
           "cube map in any layout or a view; what INPUT is, --from finds. An existing\n"
           "OUTPUT file is replaced only once the new file is complete; a device or named\n"
           "pipe (/dev/null, a FIFO) is written to directly.\n"
           "\n"
           "  INPUT              the cube map, panorama or view; - reads standard input\n"
           "  OUTPUT             the result, never INPUT itself; - writes it to\n"
           "                     standard output, unless that is a terminal\n"
           "  --exact            the file cube2latlon writes, byte for byte: hcross,\n"
           "                     --geometry exact, --filter nearest, --compression 0,\n"
           "                     width 2048; takes --width and --jobs, nothing else that\n"
           "                     changes the bytes\n"
           "  --layout NAME      how INPUT holds the faces (below); default auto\n"
           "  --geometry G       centred (default; also centered, center: pixel and\n"
           "                     texel centres, the exact inverse of --to) or exact (the\n"
           "                     panorama cube2latlon writes; one texel per pixel, so\n"
           "                     --filter nearest unless given)\n"
           "  --filter F         bicubic (default, Catmull-Rom), nearest, bilinear,\n"
           "                     lanczos3, lagrange9 (quadratic, 3 x 3), spline16,\n"
           "                     gaussian (soft) or mitchell, or ffmpeg's words for\n"
           "                     them (near, linear, cubic, lanczos, sp16, gauss);\n"
           "                     taps beyond a face edge read the\n"
           "                     neighbouring face, and with --to taps wrap round the\n"
           "                     panorama and across its poles. Any but nearest needs\n"
           "                     --geometry centred\n"
           "  --supersample N    N x N samples per output pixel, 1 (default) to " +
           std::to_string(kMaxSupersample) +
           ", averaged\n"
           "                     in linear light (antialiasing for small outputs); implies\n"
           "                     --geometry centred when above 1\n"
           "  --yaw D, --pitch D, --roll D\n"
           "                     turn the view before sampling, in degrees (-360 to 360):\n"
           "                     yaw to the right, pitch up, roll clockwise as seen from\n"
           "                     the centre; roll first, then pitch, then yaw. A pixel\n"
           "                     looking along d reads the input along yaw * pitch * roll\n"
           "                     * d, in both directions; a yaw of whole columns is an\n"
           "                     exact turn of the columns. Implies --geometry centred\n"
           "  --rorder ORDER     the order of the turns, each of y, p and r once: ypr\n"
           "                     (default) turns by roll first and yaw last, as v360's\n"
           "  --h-flip, --v-flip, --d-flip\n"
           "                     mirror the turned direction: right for left, up for\n"
           "                     down, forward for back (v360's h_flip, v_flip, d_flip)\n"
           "  --h-offset X, --v-offset X\n"
           "                     -1 to 1, added to the output's direction before the\n"
           "                     turn, to the right and down (for flat a shift of the\n"
           "                     image plane, an off-axis lens; v360's h_offset, v_offset)\n"
           "  --ih-flip, --iv-flip, --in-trans\n"
           "                     INPUT's frame mirrored (right for left, up for down),\n"
           "                     then transposed, before it is read (v360's)\n"
           "  --out-trans        OUTPUT transposed as it is written; --width and\n"
           "                     --height are the image's written (a panorama W wide is\n"
           "                     2W high) (v360's out_trans)\n"
           "  --in-forder F, --out-forder F, --in-frot T, --out-frot T\n"
           "                     a c3x2, c6x1 or c1x6 cube map's faces in its blocks,\n"
           "                     left to right then down: their letters, each of r l u d\n"
           "                     f b once (rludfb, the default), and clockwise\n"
           "                     quarter-turns, a digit 0-3 each (000000) (v360's)\n"
           "  --alpha-mask       as --alpha keep: what a pixel does not see is\n"
           "                     transparent (v360's alpha_mask)\n"
           "  --width W          panorama width, an even number from 2 to " +
           std::to_string(kMaxConvertWidth) +
           "; the height is\n"
           "                     W / 2 (default 2048; a panorama INPUT's own for a\n"
           "                     panorama); checked against the memory an image\n"
           "                     may take here (half the machine's or its container's)\n"
           "  --to LAYOUT        write the cube map OUTPUT in LAYOUT (centred geometry,\n"
           "                     bicubic unless --filter says; from a cube map of the\n"
           "                     face size, unturned, each texel copied); a panorama of\n"
           "                     any size is 360 x 180 degrees, a warning when it is more\n"
           "                     than 1% off 2:1;\n"
           "                     --depth, --alpha and --format work the same way back\n"
           "  --to VIEW          " +
           Wrapped("write a view of INPUT (a cube map, a panorama, or a view with --from): " +
                       ViewDescriptionList() +
                       ", as ffmpeg v360 has them, looking forward (the panorama's centre, the "
                       "front face) unless --yaw, --pitch, --roll turn it; what a pixel does not "
                       "see is black, transparent with --alpha keep. --to equirect (or e) is the "
                       "panorama, the default. Pixel centres, any filter",
                   21) +
           "  --from NAME        what INPUT is: auto (default: a panorama its GPano\n"
           "                     metadata names, else by its name and shape: {face},\n"
           "                     2:1 a panorama, a layout's below), cube (a cube map in\n"
           "                     --layout), a layout name (a cube map in it), equirect\n"
           "                     (also e: a panorama), or a view's name (any of --to\n"
           "                     VIEW's); any of them into a panorama (--width), a view\n"
           "                     (--to VIEW) or a cube map (--to LAYOUT)\n"
           "  --in-h-fov D, --in-v-fov D, --in-d-fov D\n"
           "                     a view INPUT's fields of view, as --h-fov for an output\n"
           "  --height H         the view's height, 1 to " +
           std::to_string(kMaxConvertWidth) +
           "; default its width (W, even); a\n"
           "                     panorama's is W / 2 (given, it must be that)\n"
           "  --h-fov D, --v-fov D, --d-fov D\n"
           "                     the view's horizontal, vertical or diagonal field of view\n"
           "                     in degrees (flat under 180, fisheye up to 360; dfisheye\n"
           "                     per lens); one given sets the others by the aspect,\n"
           "                     pixels square at the centre; default --h-fov 90 (fisheye,\n"
           "                     dfisheye, sg, equisolid, og 180; none for mercator,\n"
           "                     hequirect, eac)\n"
           "  --face-names N     how six face files ({face}) are named: words (right, left,\n"
           "                     up, down, front, back), gl (px nx py ny pz nz: OpenGL's\n"
           "                     +X is our right, +Z our front) or posx (posx negx ...);\n"
           "                     default: for INPUT the naming whose files are there\n"
           "                     (words first), for OUTPUT words\n"
           "  --face-size N      the face size --to writes, 1 to " +
           std::to_string(kMaxConvertFaceSize) +
           ";\n"
           "                     default INPUT's: a cube map's face size, a panorama's\n"
           "                     or a view's width / 4 (eac's / 3); or, as v360's w and\n"
           "                     h, --width or --height of the cube map's image over its\n"
           "                     layout's faces across or down (sizes must agree)\n"
           "  --to ibl           a lighting environment's specular chain: level k of L is\n"
           "                     INPUT prefiltered with the GGX lobe (N = V = R) of\n"
           "                     perceptual roughness k / (L - 1), alpha its square,\n"
           "                     level 0 INPUT itself, area-filtered; face sizes halve\n"
           "                     from --face-size (default 256, a power of two) to\n"
           "                     --min-size (default 1). OUTPUT's extension chooses the\n"
           "                     container: .ktx2, .ktx (KTX 1) or .dds (DX10 header);\n"
           "                     with {face} and {level} in OUTPUT, each level's faces as\n"
           "                     image files of floats (.exr, .hdr, .tif; --face-names)\n"
           "  --to irradiance    the diffuse irradiance cube E / pi (a white sky gives 1),\n"
           "                     --face-size default 32; .ktx2, .ktx or .dds\n"
           "  --to sh            INPUT's spherical harmonics as JSON, summed over its\n"
           "                     texels, in the frame of the cube's faces +X -X +Y -Y +Z\n"
           "                     -Z (--face-names gl: +X our right, +Y up, +Z our front)\n"
           "  --to dfg OUTPUT    the split sum's BRDF table (GGX, height-correlated Smith,\n"
           "                     Schlick's Fresnel) over n.v (x) and perceptual roughness\n"
           "                     (y, the first row 0), of no INPUT; .ktx2 (rg16f, or\n"
           "                     rg32f), .exr (half floats) or .png (16 bits)\n"
           "  --dfg-size N       the table's width and height (default 128)\n"
           "  --dfg-form F       single (default: red scale, green bias, F0 r + g) or\n"
           "                     multiple (mix(r, g, F0), energy compensation 1 / g)\n"
           "  --min-size N       the specular chain's smallest face size (default 1)\n"
           "  --roughness-mapping M\n"
           "                     linear (default: k / (L - 1)) or cmgen (Filament's, 1 -\n"
           "                     sqrt(1 - k / (L - 1)))\n"
           "  --texel-format F   rgba16f (default), rgba32f, r11g11b10f or rgb9e5; the DFG\n"
           "                     table rg16f (default) or rg32f\n"
           "  --sh-bands B       bands of harmonics, 1 to 5 (default 3; filament 1 to 3)\n"
           "  --sh-convention C  radiance (default: the integral of L Y_lm), irradiance\n"
           "                     (convolved with the clamped cosine) or filament (cmgen's\n"
           "                     pre-scaled: E / pi = c0 + c1 y + c2 z + c3 x + ...)\n"
           "  --compression N    PNG deflate level 0 (stored, fastest) to 9 (smallest);\n"
           "                     default " +
           std::to_string(kDefaultCompression) +
           "\n"
           "  --jobs N           " +
           Wrapped("threads for the work, 1 to " + std::to_string(kMaxJobThreads) +
                       "; 0 (default): every core the process may use. The bytes written are "
                       "the same for every N",
                   21) +
           "  --out-dir DIR      " +
           Wrapped("a batch: every name is an INPUT, each converted into DIR/<its stem>.png (." +
                       WrittenExtensions() +
                       " by --format), the files shared among the jobs; a failing INPUT is "
                       "reported on its own line and the others go on. DIR is made if missing "
                       "(its parent must be there)",
                   21) +
           "  --depth 8|16       bits per channel (default 8), 16 in " +
           ListWrittenTitles([](const TImageCodec& row) { return row.holds_sixteen_bits; }) +
           " output;\n"
           "                     an 8-bit source value v becomes v x 257 in 16 bits,\n"
           "                     16-bit values are kept\n"
           "  --alpha drop|keep  drop (default) writes RGB; keep writes RGBA, in\n"
           "                     " +
           ListWrittenTitles([](const TImageCodec& row) { return row.holds_alpha; }) +
           " output; grey becomes red =\n"
           "                     green = blue, its alpha kept, and a source without alpha\n"
           "                     gets alpha 1 (opaque)\n"
           "  --format F         " +
           Wrapped(FormatList() +
                       ", or an extension; default from OUTPUT's extension (an extension no "
                       "writer knows is refused), png for a name without one",
                   21) +
           "  --format y4m       video frames through a pipe, as ffmpeg's -f yuv4mpegpipe\n"
           "                     gives them (also when INPUT or OUTPUT ends in .y4m): 8 to\n"
           "                     16 bits, 4:2:0, 4:2:2, 4:4:4 or mono, each plane at its\n"
           "                     own size and siting; OUTPUT's frames in INPUT's format.\n"
           "                     --format rgb24 or gbrp: raw frames as ffmpeg's -f rawvideo\n"
           "                     -pix_fmt rgb24 or gbrp gives them, of --frame-size WxH.\n"
           "                     A panorama or a view either side; the plan is made once\n"
           "                     and every frame converted on --jobs threads, in order.\n"
           "                     A stream cut inside a frame keeps the whole frames before\n"
           "                     it and exits 1 with a line saying how many. E.g.\n"
           "                     ffmpeg -i in.mp4 -f yuv4mpegpipe - | cube2latlon-convert\n"
           "                     --from dfisheye - - --format y4m | ffmpeg -i - out.mp4\n"
           "  --frame-size WxH   the size of raw frames (rgb24, gbrp)\n"
           "  --quality N        JPEG and WebP quality 1 to 100 (default 90); WebP 100 is\n"
           "                     lossless. TIFF is deflated at --compression (0: stored),\n"
           "                     8 or 16-bit, float (linear) from Radiance or OpenEXR\n"
           "  --metadata M       auto (default: a panorama in JPEG, WebP or TIFF carries\n"
           "                     GPano XMP), gpano (PNG too) or none\n"
           "  --time             print \"load L ms, pass P ms, save S ms\" on standard error\n"
           "                     (in a batch after the file's name). They are cut from one\n"
           "                     clock, so they add up to the job for every --jobs: load\n"
           "                     until the source is decoded and checked (pass work begun\n"
           "                     while a cross still decodes counts here), pass until its\n"
           "                     last row is made, save until the file is in place (where\n"
           "                     the save runs beside the pass, only what is left to encode\n"
           "                     after the last row)\n"
           "  -h, --help         print this help and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Layouts: R right, L left, U up, D down, F front, B back, each upright as in\n"
           "hcross; . is an unused block (black when written).\n"
           "  hcross   4 x 3   . U . .      vcross   3 x 4   . U .\n"
           "                   L F R B                       L F R\n"
           "                   . D . .                       . D .\n"
           "                                                 . B .  (B turned 180 degrees)\n"
           "  c6x1     6 x 1   R L U D F B  c1x6     1 x 6   R L U D F B from top to bottom\n"
           "  c3x2     3 x 2   R L U        faces    six square files: the name holds\n"
           "                   D F B                 {face}, read or written as right,\n"
           "                                         left, up, down, front and back\n"
           "  auto     (default) INPUT only, by its shape (a name holding {face}: faces):\n"
           "           " +
           KnownShapes() +
           "\n"
           "Faces are square and of one size; c6x1, c1x6 and c3x2 are ffmpeg v360's.\n"
           "\n" +
           TileHelpText() +
           "\n"
           "Prints nothing on success unless --time is given. A failure prints one line on\n"
           "standard error (a command-line mistake ends it with \"(see --help)\") and leaves\n"
           "an existing OUTPUT unchanged. When standard error is a terminal, a job longer than\n"
           "about a second shows its progress there: the file, its phase (loading,\n"
           "converting, saving) and a percentage; in a batch the files done first.\n"
           "\n"
           "Between kinds: HDR values (Radiance, OpenEXR) are linear light. Into a PNG they\n"
           "are held to [0, 1] and sRGB-encoded; PNG and JPEG values are taken as sRGB and\n"
           "decoded to linear light for hdr and exr. Radiance stores no negative values\n"
           "(they become 0). Nearest texels are copied as they are, float staying float,\n"
           "in both directions; filters work on floats too, colour times alpha when alpha\n"
           "is kept. With --to a cross's blocks that hold no face are transparent black\n"
           "when alpha is kept.\n"
           "8-bit output rounds filtered values to the nearest level, held to 0 .. 255.\n"
           "\n"
           "Exit status (for a batch: 0 when every file was written, otherwise the highest\n"
           "status among the failing INPUTs):\n"
           "  0   the panorama (or with --to the cube map) was written\n"
           "  1   INPUT cannot be read or is not a usable cube map or panorama\n"
           "  2   OUTPUT cannot be written\n"
           "  64  the command line is wrong, OUTPUT is the same file as INPUT (in a batch:\n"
           "      an output is one of the INPUTs, or two INPUTs share a stem), or\n"
           "      standard output is a terminal for OUTPUT -\n"
           "  70  internal error (for example, not enough memory)\n"
           "\n"
           "Examples:\n"
           "  cube2latlon-convert skybox.jpg skybox-latlon.png --width 4096 --compression 9\n"
           "  cube2latlon-convert --layout faces 'sky/{face}.png' sky-latlon.png\n"
           "  cube2latlon-convert --to c6x1 sky-latlon.png sky-6x1.png --face-size 1024\n"
           "  cube2latlon-convert --from e --to flat pano.png view.png --width 1280 --height\n"
           "                      720 --h-fov 100 --yaw 30\n";
}

// C2L_VERSION has to be defined when this file is built, or the #error above stops the build. It
// must be something a std::string can have appended, such as a string literal.
std::string VersionText() { return std::string("cube2latlon-convert ") + C2L_VERSION + "\n"; }
