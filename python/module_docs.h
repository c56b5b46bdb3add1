// The module's docstrings: what help(cube2latlon.convert) and the like show,
// worded as the converter's --help.
#pragma once

// The whole text between R"( and )" is kept byte for byte, newlines included. That includes the
// four-space indent of the example block, which therefore shows as indented code. No escape
// sequences are processed, so a backslash would appear as a backslash. The text must never contain
// a close parenthesis directly followed by a double quote, or the literal would end there. If that
// sequence is ever needed, use a delimiter such as R"doc( ... )doc". Being inline constexpr, every
// source that includes this header shares one definition. The pointer names a string literal that
// lives for the whole program.
inline constexpr const char* kModuleDoc =
    R"(Cube maps and 360-degree images as numpy arrays, on cube2latlon's engine.

    import cube2latlon as c2l
    cube = c2l.read("sky.png")                       # H x W x C (grey H x W), uint8 / uint16 / float32
    pano = c2l.convert(cube, to="equirect", width=4096, filter="bicubic")
    view = c2l.convert(pano, src="equirect", to="flat", width=1280, height=720,
                       h_fov=90, yaw=30)
    faces = c2l.convert(pano, to="faces", face_size=1024)  # dict of six arrays
    c2l.write("pano.png", pano)
    c2l.convert_file("sky.exr", "sky-latlon.exr", filter="lanczos3")

Arrays are height x width (grey) or height x width x channels (1 grey, 2 grey
and alpha, 3 RGB, 4 RGBA), of uint8 or uint16 (sRGB-encoded) or float32 or
float64 (float64 is converted), in any strides or byte order. Results are new
arrays holding their own samples; a grey source gives a grey result of its
shape (height x width in, height x width out). Paths are str or os.PathLike.

Float arrays are taken as they are unless colorspace= says otherwise: into
floats they stay linear light (as Radiance HDR and OpenEXR files are read),
into uint8 or uint16 (and 8- or 16-bit files) they are scaled by 255 or 65535,
not encoded again, as OpenCV, imageio and scikit-image keep sRGB values in
floats. colorspace="srgb" says float values are sRGB-encoded, "linear" that
they are linear light; read(path, colorspace=...) gives float32 in either.

The work releases the GIL and runs on the engine's threads (jobs=). A cube
map laid out as py360convert lays it out is taken by cube_format= (dice,
horizon, list, dict).

Failures raise the converter's one-line message as a subclass of
cube2latlon.Error: OptionsError and InputError (ValueError), ReadError and
WriteError (OSError), InternalError (RuntimeError); an argument of the wrong
type raises TypeError naming it.)";

// Read's docstring follows the same layout: the call's signature on its first line, where the bare
// * marks colorspace as keyword-only, then a blank line, then the body. The format table puts the
// dtype column at the 33rd character: two spaces, the 27-character "8-bit PNG, JPEG, WebP, TIFF",
// then three spaces. The Radiance row's name is too long for that column, so its description drops
// to the next line at the same indent. Edits to a row should keep that column, or the table loses
// its alignment when shown.
inline constexpr const char* kReadDoc = R"(read(path, *, colorspace=None) -> numpy.ndarray

Reads the image in the file at path (str or os.PathLike): PNG (every colour
type and depth), JPEG, WebP, TIFF, Radiance HDR, OpenEXR or KTX2 (a cube's
top level, its faces side by side), told apart by their content.
  8-bit PNG, JPEG, WebP, TIFF   uint8, sRGB; grey height x width, alpha gives 4
  16-bit PNG, TIFF              uint16, sRGB; 3 channels, 4 with alpha
  Radiance, OpenEXR, float TIFF, KTX2
                                float32, linear light; 3 channels, 4 with alpha
The result is height x width x channels (grey: height x width).
  colorspace   None (default): the samples as the file holds them; "srgb" or
               "linear": float32 in that encoding whatever the file (integers
               scaled to 0..1, decoded from sRGB for "linear"; linear floats
               encoded for "srgb"); alpha stays as it is
ReadError names the file when it cannot be read or decoded (not a PNG, JPEG,
WebP, TIFF, Radiance HDR, OpenEXR or KTX2 image); a file read all the same (its data
ends early) gives a cube2latlon.Warning.)";

// The continuation line of write's signature is indented six spaces, the length of "write(", so
// colorspace sits under the first argument. Option names start after two spaces and their
// descriptions at the 15th character: two spaces, ten for "compression"-length names, then
// padding. Wrapped description lines repeat that indent. Worked from the metadata entry's own
// rule: under auto a 4096 x 2048 JPEG gets the GPano packet, because its width is twice its
// height. A 4096 x 1024 image with metadata="gpano" is the case the text says raises OptionsError.
inline constexpr const char* kWriteDoc =
    R"(write(path, image, *, depth=None, compression=1, quality=90, metadata="auto",
      colorspace=None)

Writes image (an array as convert takes) to path, its kind by the extension:
.png (8 or 16 bits a channel), .jpg or .jpeg (8 bits, no alpha), .webp,
.tif or .tiff (8 or 16 bits, floats for linear light), .hdr (Radiance RGBE,
no alpha) or .exr (OpenEXR, half floats), in any case. An existing file is
replaced only by the whole new file.
  depth        bits per channel of a PNG: 8 or 16; None: 8 for uint8, 16
               otherwise
  compression  PNG deflate level 0 (stored, fastest) to 9 (smallest), default
               1 as the converter's; TIFF's deflate (0: stored)
  quality      JPEG and WebP quality 1 to 100 (WebP's 100 is lossless)
  metadata     the GPano XMP photo sites read as a 360 panorama, the packet
               cube2latlon-convert writes: auto (default: an image of width
               twice its height in JPEG, WebP or TIFF), gpano (such an image
               in any format with a place for it, PNG too; OptionsError for
               any other shape) or none
  colorspace   of a float image: None (default) its values as they are:
               scaled into an 8- or 16-bit file, written as they are into
               Radiance, OpenEXR or a float TIFF; "srgb" (they are
               sRGB-encoded) or "linear" (linear light): brought into the
               file's encoding
An integer image is sRGB-encoded. A PNG holds values to [0, 1]. OptionsError
for an unknown extension or an image with alpha into JPEG or Radiance HDR
(which have none: drop it first, image[..., :3]), WriteError when the file
cannot be written.)";

// The signature's continuation lines are indented eight spaces, the length of "convert(". Entries
// that name several options at once, such as "yaw, pitch, roll", take a line of their own, with
// the description on the lines below at the usual 15-character indent. The numbers here are prose
// only; the literal enforces none of them. The module example agrees with the width / 4 rule
// stated for face_size: a 4096-wide panorama gives 1024-texel faces, the size passed there. The
// same 4096 width gives a panorama 2048 tall by the width / 2 rule.
inline constexpr const char* kConvertDoc =
    R"(convert(image, to="equirect", src=None, *, filter="bicubic", supersample=1,
        yaw=0, pitch=0, roll=0, width=2048, height=0, face_size=0, h_fov=0,
        v_fov=0, d_fov=0, in_h_fov=0, in_v_fov=0, in_d_fov=0, geometry="auto",
        dtype=None, alpha="drop", jobs=0, colorspace=None, cube_format=None)

Converts image in memory: a cube map into an equirectangular panorama, a
panorama into a cube map, or either into a view. Returns a new array; with
to="faces" a dict of six arrays by face name (right, left, up, down, front,
back).

  image        an array; six faces as a dict by face name or a list in that
               order (a dict keyed F, R, B, L, U, D is py360convert's)
  to           what is made: equirect (also e; the default), a layout (hcross,
               vcross, c6x1, c1x6, c3x2, faces) or a view: @VIEWS@, as ffmpeg v360 has them
               (flat a perspective view; fisheye equidistant, outside its circle
               black, transparent with alpha="keep"), looking forward unless
               yaw, pitch, roll turn it
  src          what image is: a layout (hcross, vcross, c6x1, c1x6, c3x2,
               faces), auto or cube (by its shape), a view (the names
               of to, with its default fields of view) or equirect (also e);
               default faces for six arrays, equirect when to is a layout,
               else auto
  filter       nearest, bilinear, bicubic (Catmull-Rom, default), lanczos3,
               lagrange9, spline16, gaussian or mitchell, or ffmpeg's words
               for them (near, linear, cubic, lanczos, sp16, gauss); taps
               beyond a face edge read the neighbouring face, and into a cube
               map taps wrap round the panorama and across its poles
  rorder       the order of the turns, each of y, p and r once; "ypr" (default)
               turns by roll first and yaw last
  h_flip, v_flip, d_flip
               mirror the turned direction: right for left, up for down,
               forward for back (v360's)
  h_offset, v_offset
               -1 to 1, added to the result's direction before the turn, to
               the right and down (v360's)
  ih_flip, iv_flip, in_trans
               the source's frame mirrored (right for left, up for down), then
               transposed, before it is read (v360's)
  out_trans    the result transposed as it is made; width and height are the
               image's made (v360's)
  in_forder, out_forder, in_frot, out_frot
               a c3x2, c6x1 or c1x6 cube map's faces in its blocks, left to
               right then down: their letters (r l u d f b, "rludfb" the
               default) and clockwise quarter-turns ("000000"), v360's
  supersample  N x N samples per output pixel, 1 (default) to 8, averaged in
               linear light
  yaw, pitch, roll
               turn the view before sampling, in degrees (-360 to 360): yaw to
               the right, pitch up, roll clockwise as seen from the centre;
               roll first, then pitch, then yaw
  width        the panorama's width, an even number from 2 to 32768 (its height
               is width / 2), or the view's; default 2048
  height       the view's height, 1 to 32768; 0 (default): its width
  face_size    the face size of a cube map made, 1 to 8192; 0 (default): the
               panorama's width / 4
  h_fov, v_fov, d_fov
               the view's horizontal, vertical or diagonal field of view in
               degrees (flat under 180, fisheye up to 360); one given sets the
               others by the aspect, pixels square at the centre; 0 is not
               given; default h_fov 90 (fisheye 180); mercator takes none
  in_h_fov, in_v_fov, in_d_fov
               a view source's fields of view (src="flat", "fisheye" and the
               like), as h_fov, v_fov and d_fov for a view made
  geometry     of a panorama made: auto (default: exact for plain sampling,
               centred otherwise), exact (the panorama cube2latlon writes) or
               centred (pixel and texel centres; what filters, supersampling
               and turns need; a cube map is always made centred)
  dtype        the result's samples: uint8 or uint16 (sRGB), float32; default
               the image's (float64 gives float32)
  alpha        drop (default) makes RGB, keep makes RGBA; grey becomes red =
               green = blue, and a source without alpha gets alpha 1
  jobs         threads for the work, 1 to 1024; 0 (default): every core the
               process may use. The values are the same for every number
  colorspace   of float arrays, in and out: None (default) as they are
               (floats into floats linear light; floats into uint8 or uint16
               scaled, not encoded), "srgb" (sRGB-encoded values, a float
               result too) or "linear" (linear light)
  cube_format  the cube map laid out as py360convert lays it out: dice (its
               4 x 3 cross, our hcross), horizon (one array of six faces F R
               B L U D), list (six arrays F R B L U D) or dict (keys F, R, B,
               L, U, D); of the image when it is a cube map, of the result
               with to="cube"

Ctrl+C stops the work between its row strips and raises KeyboardInterrupt.

The result holds what cube2latlon-convert's file holds once decoded for the
same options (for float32, before Radiance's or OpenEXR's own rounding).
OptionsError for an option, shape or dtype that cannot be used (six faces of
two dtypes, an array over the memory limit, said before any copy), InputError
for an image that is no usable cube map or panorama (a cross that is not 4:3,
faces of two sizes), each with the converter's one line.)";

// The continuation lines are indented thirteen spaces, the length of "convert_file(". The {face}
// in the text is plain characters inside a raw literal, with no meaning to C++. The text does not
// repeat convert's options. It lists only depth, compression, quality and format and refers back
// to convert for the rest, so a change to a shared option's wording belongs in kConvertDoc. The
// error list at the end separates the checks made before anything is read from the failures that
// come later.
inline constexpr const char* kConvertFileDoc =
    R"(convert_file(input, output, *, to="equirect", src=None, filter="bicubic",
             supersample=1, yaw=0, pitch=0, roll=0, width=2048, height=0,
             face_size=0, h_fov=0, v_fov=0, d_fov=0, in_h_fov=0, in_v_fov=0,
             in_d_fov=0, geometry="auto", depth=8, alpha="drop", compression=1,
             quality=90, format=None, jobs=0)

Converts the file input into the file output (str or os.PathLike), as
cube2latlon-convert does:
decoding, the pass and encoding overlap where they can, and an existing output
is replaced only by the whole new file (Ctrl+C leaves it as it was). Six face files are named by a path
holding {face} (sky-{face}.png) on either side; src defaults to faces for such
an input. The options are convert's, and:

  depth        bits per channel of a PNG or TIFF: 8 (default) or 16
  compression  PNG deflate level 0 (stored, fastest) to 9 (smallest), default 1
  quality      JPEG and WebP quality 1 to 100, default 90 (WebP 100: lossless)
  format       png, jpeg, webp, tiff, hdr (Radiance RGBE) or exr (OpenEXR, half
               floats); default from output's extension. A panorama in JPEG,
               WebP or TIFF carries GPano XMP, as the converter writes it

Before anything is read: OptionsError when output is input itself (however it
is spelled: ./in.png, a link), WriteError when its folder is not there.
ReadError when input cannot be read, InputError (as convert's) when it is no
usable cube map or panorama, WriteError when output cannot be written,
OptionsError for the options.)";

// The signature is indented six spaces, the length of "tiles(". This table's descriptions start at
// the 18th character, not the 15th: "fallback_size" is thirteen characters, and two spaces go
// either side. Each description row and its wrapped lines keep that indent. Worked from the
// face_size entry: a panorama 4096 wide has a detail of 4096 / pi, about 1304 texels. That is the
// figure rounded to a face size every level of the chosen viewer can take. The literal ends at the
// ") just after the error list, the last )" in the text.
inline constexpr const char* kTilesDoc =
    R"(tiles(input, output, *, viewer="pannellum", tile_size=512, face_size=0,
      fallback_size=1024, format="jpeg", quality=75, viewer_base="",
      force=False, src=None, filter="bicubic", yaw=0, pitch=0, roll=0, jobs=0)

Makes a web viewer's multi-resolution tile set of the file input (a panorama
or cube map; six face files by a path holding {face}) in the folder output,
as cube2latlon-convert --to tiles does: every level made from the sphere,
filtered across face edges, the viewer's own files and an index.html beside
the tiles; the folder appears whole or not at all.

  viewer         pannellum, marzipano, psv (Photo Sphere Viewer) or krpano
  tile_size      a tile's edge in texels, 16 to 8192
  face_size      the finest level's face, up to 65536; 0: the source's detail
                 (a panorama's width / pi) rounded so every level fits the
                 viewer; one it cannot take is refused naming the nearest two
  fallback_size  pannellum's and psv's fallback faces
  format         jpeg, webp or png; quality 1 to 100 of JPEG and WebP
  viewer_base    where index.html loads the viewer's scripts ("": a CDN)
  force          replace an output folder that holds anything
  src            auto (default: by GPano, name and shape), equirect or a
                 cube layout; filter and the turn as convert's

OptionsError for the options, WriteError when output holds anything (without
force) or cannot be written, ReadError or InputError for the source.)";
