"""The converter's video frames end to end: Debian's ffmpeg makes a few small
frames of a test pattern in each pixel format, pipes them through the
converter (dual fisheye into a panorama) and reads the result back; each
frame is compared with the converter's still conversion of the same frame
(ffmpeg's own decode of it, and the result taken through the same pixel
format), and the bad streams are refused in one line, status 1, no file
half-written."""
import os
import re
import subprocess

import numpy as np
import pytest

CONVERT = os.environ["C2L_CONVERT"]
FRAMES = 2
WIDTH, HEIGHT = 128, 64


def ffmpeg(*args, input_bytes=None):
    return subprocess.run(["ffmpeg", "-v", "error", "-y", *args], input=input_bytes,
                          stdout=subprocess.PIPE, check=True).stdout


def pattern(pix_fmt, muxer="yuv4mpegpipe"):
    return ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={WIDTH}x{HEIGHT}:rate=25",
                  "-frames:v", str(FRAMES), "-pix_fmt", pix_fmt, "-strict", "-1", "-f", muxer, "-")


def convert(*args, input_bytes=None):
    return subprocess.run([CONVERT, *args], input=input_bytes, capture_output=True)


def rgb_frames(data, demuxer, size=None, pix_fmt=None):
    """Frames as ffmpeg decodes them, rgb24, one array each."""
    args = ["-f", demuxer] + (["-video_size", size, "-pix_fmt", pix_fmt] if size else [])
    raw = ffmpeg(*args, "-i", "-", "-f", "rawvideo", "-pix_fmt", "rgb24", "-",
                 input_bytes=data)
    frames = np.frombuffer(raw, np.uint8).reshape(-1, HEIGHT, WIDTH, 3)
    return frames.astype(np.float64)


def y4m_planes(data):
    """The planes of each frame of a yuv4mpeg2 stream, read here, and the largest sample."""
    header, data = data.split(b"\n", 1)
    words = {word[:1]: word[1:].decode() for word in header.split()[1:]}
    width, height, colour = int(words[b"W"]), int(words[b"H"]), words[b"C"]
    deeper = re.fullmatch(r"(?:\d+p|mono)(\d+)", colour)
    bits = int(deeper.group(1)) if deeper else 8
    across = 2 if colour.startswith(("420", "422")) else 1
    down = 2 if colour.startswith("420") else 1
    sizes = [(height, width)] + ([] if colour.startswith("mono") else
                                 [(height // down, width // across)] * 2)
    sample = np.dtype("<u2") if bits > 8 else np.dtype(np.uint8)
    frames = []
    while data:
        assert data.startswith(b"FRAME")
        data = data.split(b"\n", 1)[1]
        planes = []
        for rows, columns in sizes:
            count = rows * columns
            planes.append(np.frombuffer(data, sample, count).reshape(rows, columns)
                          .astype(np.float64))
            data = data[count * sample.itemsize:]
        frames.append(planes)
    return frames, (1 << bits) - 1


def psnr(a, b, peak=255.0):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(peak ** 2 / mse)


def still_conversions(tmp_path, source_rgb):
    """Each frame converted as an image: the frames as rgb24 bytes."""
    ffmpeg("-f", "rawvideo", "-video_size", f"{WIDTH}x{HEIGHT}", "-pix_fmt", "rgb24",
           "-i", "-", str(tmp_path / "frame%d.png"),
           input_bytes=source_rgb.astype(np.uint8).tobytes())
    for index in range(1, len(source_rgb) + 1):
        subprocess.run([CONVERT, "--from", "dfisheye", "--to", "equirect", "--width",
                        str(WIDTH), str(tmp_path / f"frame{index}.png"),
                        str(tmp_path / f"still{index}.png")], check=True)
    return ffmpeg("-i", str(tmp_path / "still%d.png"), "-f", "rawvideo", "-pix_fmt", "rgb24",
                  "-")


# Each pixel format ffmpeg pipes, and the agreement of each plane with the
# still conversion's (ffmpeg's decode of the frame converted as an image,
# taken through the same pixel format by ffmpeg): each plane is sampled at
# its own size, so the chroma planes differ from the still image's by the
# detail its full-size chroma had.
@pytest.mark.parametrize("pix_fmt, luma_db, chroma_db", [
    ("yuv420p", 40, 30), ("yuv422p", 40, 30), ("yuv444p", 40, 35), ("gray", 40, None),
    ("yuv420p10le", 40, 30), ("yuv444p16le", 40, 35),
])
def test_y4m_frames_match_the_still_conversion(tmp_path, pix_fmt, luma_db, chroma_db):
    stream = pattern(pix_fmt)
    result = convert("--from", "dfisheye", "--to", "equirect", "-", "-", "--format", "y4m",
                     input_bytes=stream)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split(b"\n", 1)[0] == stream.split(b"\n", 1)[0], \
        "the frames keep the source's format"
    made, peak = y4m_planes(result.stdout)
    assert len(made) == FRAMES
    stills = still_conversions(tmp_path, rgb_frames(stream, "yuv4mpegpipe"))
    through = ffmpeg("-f", "rawvideo", "-video_size", f"{WIDTH}x{HEIGHT}", "-pix_fmt", "rgb24",
                     "-i", "-", "-pix_fmt", pix_fmt, "-strict", "-1", "-f", "yuv4mpegpipe", "-",
                     input_bytes=stills)
    expected, _ = y4m_planes(through)
    for frame, still in zip(made, expected):
        scores = [psnr(a, b, peak) for a, b in zip(frame, still)]
        assert scores[0] >= luma_db
        assert all(score >= chroma_db for score in scores[1:])


@pytest.mark.parametrize("pix_fmt", ["rgb24", "gbrp"])
def test_raw_frames_are_the_still_conversion(tmp_path, pix_fmt):
    stream = pattern(pix_fmt, "rawvideo")
    out = tmp_path / "out.raw"
    result = convert("--from", "dfisheye", "--format", pix_fmt, "--frame-size",
                     f"{WIDTH}x{HEIGHT}", "-", str(out), input_bytes=stream)
    assert result.returncode == 0, result.stderr
    made = rgb_frames(out.read_bytes(), "rawvideo", f"{WIDTH}x{HEIGHT}", pix_fmt)
    source = rgb_frames(stream, "rawvideo", f"{WIDTH}x{HEIGHT}", pix_fmt)
    assert len(made) == FRAMES
    # The same taps on the same samples, the weights' phases to 1/1024 texel.
    stills = np.frombuffer(still_conversions(tmp_path, source), np.uint8)
    assert np.max(np.abs(made - stills.reshape(made.shape))) <= 1


def y4m(header, frames):
    return header + b"".join(b"FRAME\n" + frame for frame in frames)


FRAME_420 = bytes(WIDTH * HEIGHT * 3 // 2)
HEADER_420 = b"YUV4MPEG2 W128 H64 F25:1 Ip A1:1 C420jpeg\n"


# Bad streams: what the refusal names; a cut stream keeps its whole frames.
@pytest.mark.parametrize("stream, words, whole_frames", [
    (b"YUV4MPEG2 W100000 H100000 F25:1 C420jpeg\n" + b"FRAME\n", "image too large", None),
    (b"YUV4MPEG2 W128 H64 C411\nFRAME\n", "chroma format C411", None),
    (b"YUV4MPEG2 W127 H64 C420jpeg\nFRAME\n", "even sides", None),
    (b"YUV4MPEG2 H64 C420jpeg\n", "no frame width", None),
    (b"MPEG4YUV2 W128 H64\n", "not a yuv4mpeg2 stream", None),
    # The header says 4:2:0 but the frames are 4:4:4: the second FRAME is misplaced.
    (y4m(HEADER_420, [bytes(WIDTH * HEIGHT * 3)] * 2), "not FRAME", None),
    (y4m(HEADER_420, [FRAME_420] * 2) + b"FRAME\n" + FRAME_420[:1000],
     "the stream ends inside frame 3: the 2 whole frames", 2),
], ids=["huge", "chroma", "odd", "no-width", "no-header", "frames-unlike-header", "cut"])
def test_bad_streams(tmp_path, stream, words, whole_frames):
    out = tmp_path / "out.y4m"
    out.write_bytes(b"old bytes")
    result = convert("--from", "dfisheye", "-", str(out), "--format", "y4m",
                     input_bytes=stream)
    lines = result.stderr.decode().strip().splitlines()
    assert result.returncode == 1 and len(lines) == 1 and words in lines[0], lines
    assert not [name for name in os.listdir(tmp_path) if name.startswith(".")]
    if whole_frames is None:
        assert out.read_bytes() == b"old bytes"
    else:
        assert len(rgb_frames(out.read_bytes(), "yuv4mpegpipe")) == whole_frames


def test_options_a_stream_refuses():
    for args, words in [
        (["--format", "rgb24"], "need --frame-size WxH"),
        (["--format", "y4m", "--frame-size", "64x32"], "a yuv4mpeg2 stream's header"),
        (["--format", "y4m", "--to", "c3x2"], "--to a cube map takes single images"),
        (["--format", "y4m", "--depth", "16"], "--depth 16 applies to images"),
        (["--format", "gbrp", "--frame-size", "64y32"], "--frame-size needs WxH"),
    ]:
        result = convert("--from", "dfisheye", "-", "-", *args, input_bytes=b"")
        assert result.returncode == 64 and words in result.stderr.decode(), result.stderr
